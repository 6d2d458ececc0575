#pragma once
// A COM object of one callback interface (a WebView2 completion or event handler) that runs a function: WebView2
// holds it by reference count and calls its Invoke on the main thread.
#include <windows.h>

#include <wrl/client.h>

#include <functional>
#include <utility>

#include "platform/windows/com_object.hpp"

namespace palumeno::platform::windowsos {

template <typename Interface, typename... Args>
class ComCallback final : public ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // The caller's pointer owns the first reference; the runtime takes its own when it is handed on.
  static Microsoft::WRL::ComPtr<Interface> make(Function call) {
    return adopt<Interface>(new ComCallback(std::move(call)));
  }

  // A throw must not cross into the runtime's frames.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return call_ ? call_(args...) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  explicit ComCallback(Function call) : call_(std::move(call)) {}
  Function call_;
};

}  // namespace palumeno::platform::windowsos
