#include "platform/windows/file_drop_target.hpp"

#include <shellapi.h>

#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {

Microsoft::WRL::ComPtr<FileDropTarget> FileDropTarget::make(HWND client, Report report) {
  return adopt(new FileDropTarget(client, std::move(report)));
}

std::vector<std::string> draggedFiles(IDataObject* data) {
  std::vector<std::string> paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (!data || FAILED(data->GetData(&format, &medium))) return paths;
  if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
      DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
      paths.push_back(toUtf8(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

void FileDropTarget::report(FileDrag::Kind kind, std::vector<std::string> paths, POINTL point) const {
  POINT client{point.x, point.y};
  ScreenToClient(client_, &client);
  if (report_) report_(FileDrag{kind, std::move(paths), client.x, client.y});
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  auto paths = draggedFiles(data);
  entered_ = !paths.empty();
  if (!entered_) return S_OK;
  effect_ = DROPEFFECT_COPY;
  if (effect) *effect = effect_;
  report(FileDrag::Kind::Enter, std::move(paths), point);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (!entered_) return S_OK;
  if (effect) *effect = effect_;
  report(FileDrag::Kind::Over, {}, point);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() {
  if (!entered_) return S_OK;
  entered_ = false;
  if (report_) report_(FileDrag{FileDrag::Kind::Leave, {}, 0, 0});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!entered_) return S_OK;
  entered_ = false;
  if (effect) *effect = effect_;
  report(FileDrag::Kind::Drop, draggedFiles(data), point);
  return S_OK;
}

void takeOverDrops(HWND parent, IDropTarget* target, std::set<HWND>& taken) {
  struct Walk {
    IDropTarget* target;
    std::set<HWND>& taken;
  } walk{target, taken};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM context) -> BOOL {
        auto& walk = *reinterpret_cast<Walk*>(context);
        if (walk.taken.count(window)) return TRUE;
        if (RevokeDragDrop(window) == DRAGDROP_E_INVALIDHWND) return TRUE;
        // A failed registration leaves the window without a drop target: nothing reaches the pages through it.
        if (RegisterDragDrop(window, walk.target) == S_OK) walk.taken.insert(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
}

}  // namespace palumeno::platform::windowsos
