// The host's own COM objects: the pointer make() returns owns the reference each is made with, so one that nobody
// else holds is gone with it, and one handed on lives as long as its last holder.
#include "platform/windows/com_callback.hpp"

#include <WebView2.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <memory>

#include "platform/windows/webview2_uuids.hpp"

namespace palumeno::platform::windowsos {
namespace {

using Completed = ComCallback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>;

TEST(ComObject, OneMadeAndLetGoOfIsGone) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watched = alive;
  auto handler = Completed::make([alive = std::move(alive)](HRESULT, LPCWSTR) { return S_OK; });
  ASSERT_FALSE(watched.expired());
  handler.Reset();
  EXPECT_TRUE(watched.expired());
}

TEST(ComObject, OneHandedOnLivesUntilItsLastHolderLetsGo) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watched = alive;
  auto handler = Completed::make([alive = std::move(alive)](HRESULT, LPCWSTR) { return S_OK; });
  Microsoft::WRL::ComPtr<IUnknown> other;
  ASSERT_EQ(handler.As(&other), S_OK);
  handler.Reset();
  EXPECT_FALSE(watched.expired());
  other.Reset();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace palumeno::platform::windowsos
