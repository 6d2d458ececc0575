// The host's drop target over the web view, fed the drags that Windows would hand it: a real CF_HDROP list in
// global memory, a drag of text, the pointer on the screen. Under Wine on the virtual display.
#include "platform/windows/file_drop_target.hpp"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

// What a drag source offers: a list of files (as the shell's DROPFILES) or nothing but text.
class DraggedData final : public IDataObject {
 public:
  explicit DraggedData(std::vector<std::wstring> files) : files_(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP || files_.empty()) return DV_E_FORMATETC;
    std::wstring list;
    for (const auto& file : files_) list.append(file).push_back(L'\0');
    list.push_back(L'\0');
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  std::vector<std::wstring> files_;
};

class FileDropTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    window_ = CreateWindowExW(0, L"STATIC", L"till", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(window_);
    target_ = FileDropTarget::make(window_, [this](const FileDrag& drag) { heard_.push_back(drag); });
  }
  void TearDown() override {
    target_.Reset();
    DestroyWindow(window_);
    OleUninitialize();
  }
  // A point `x`, `y` inside the window's client area, as the screen point Windows hands over.
  POINTL onScreen(int x, int y) const {
    POINT point{x, y};
    ClientToScreen(window_, &point);
    return {point.x, point.y};
  }

  HWND window_ = nullptr;
  Microsoft::WRL::ComPtr<FileDropTarget> target_;
  std::vector<FileDrag> heard_;
};

TEST_F(FileDropTargetTest, AFileDragIsReportedFromEnterToDropAndCopied) {
  DraggedData files({L"C:\\Kasse\\Beleg 1.pdf", L"C:\\Kasse\\\u6536\u94f6.csv"});
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  ASSERT_EQ(target_->DragEnter(&files, 0, onScreen(10, 20), &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  effect = DROPEFFECT_MOVE;
  target_->DragOver(0, onScreen(30, 40), &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  target_->Drop(&files, 0, onScreen(50, 60), &effect);

  ASSERT_EQ(heard_.size(), 3u);
  const std::vector<std::string> paths = {"C:\\Kasse\\Beleg 1.pdf", "C:\\Kasse\\\xE6\x94\xB6\xE9\x93\xB6.csv"};
  EXPECT_EQ(heard_[0].kind, FileDrag::Kind::Enter);
  EXPECT_EQ(heard_[0].paths, paths);
  EXPECT_EQ(heard_[0].x, 10);
  EXPECT_EQ(heard_[0].y, 20);
  EXPECT_EQ(heard_[1].kind, FileDrag::Kind::Over);
  EXPECT_TRUE(heard_[1].paths.empty());
  EXPECT_EQ(heard_[1].x, 30);
  EXPECT_EQ(heard_[1].y, 40);
  EXPECT_EQ(heard_[2].kind, FileDrag::Kind::Drop);
  EXPECT_EQ(heard_[2].paths, paths);
  EXPECT_EQ(heard_[2].x, 50);
  EXPECT_EQ(heard_[2].y, 60);

  // The next drag starts afresh: a leave without an enter is no one's.
  target_->DragLeave();
  EXPECT_EQ(heard_.size(), 3u);
}

TEST_F(FileDropTargetTest, ADragLeavingIsReportedOnce) {
  DraggedData files({L"C:\\a.txt"});
  DWORD effect = DROPEFFECT_COPY;
  target_->DragEnter(&files, 0, onScreen(1, 1), &effect);
  target_->DragLeave();
  target_->DragLeave();
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[1].kind, FileDrag::Kind::Leave);
}

TEST_F(FileDropTargetTest, ADragWithoutFilesIsNeitherReportedNorAccepted) {
  DraggedData text({});
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  target_->DragEnter(&text, 0, onScreen(5, 5), &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE));  // as the source offered it
  target_->DragOver(0, onScreen(6, 6), &effect);
  target_->Drop(&text, 0, onScreen(7, 7), &effect);
  target_->DragLeave();
  EXPECT_TRUE(heard_.empty());
  EXPECT_TRUE(draggedFiles(&text).empty());
  EXPECT_TRUE(draggedFiles(nullptr).empty());
}

TEST_F(FileDropTargetTest, TheWebViewsDropWindowsGetTheHostsTarget) {
  HWND content =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, window_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(content);
  auto engines = FileDropTarget::make(window_, nullptr);  // stands for the web view's own
  ASSERT_EQ(RegisterDragDrop(content, engines.Get()), S_OK);
  std::set<HWND> taken;
  takeOverDrops(window_, target_.Get(), taken);
  EXPECT_EQ(taken, std::set<HWND>{content});
  takeOverDrops(window_, target_.Get(), taken);  // again, as more windows may have come: none is taken twice
  EXPECT_EQ(taken.size(), 1u);
  // The host's target is the one registered now: registering again is refused, revoking it succeeds once.
  EXPECT_EQ(RegisterDragDrop(content, engines.Get()), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RevokeDragDrop(content), S_OK);
  EXPECT_EQ(RevokeDragDrop(content), DRAGDROP_E_NOTREGISTERED);
  engines.Reset();
  DestroyWindow(content);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
