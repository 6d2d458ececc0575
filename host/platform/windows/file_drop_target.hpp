#pragma once
// Drops of files over the web view, taken over by the host: the web view's own drop targets are replaced by this
// one, so no page's drag and drop handlers see such drags; the host reports them instead. A drag that carries no
// files is ignored: nothing is reported, and it is not accepted.
#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include <functional>
#include <set>
#include <vector>

#include "platform/web_view_window.hpp"
#include "platform/windows/com_object.hpp"

namespace palumeno::platform::windowsos {

class FileDropTarget final : public ComObject<IDropTarget> {
 public:
  using Report = std::function<void(const FileDrag&)>;
  // Positions are reported in the client coordinates of `client`, the window the web view fills. The pointer
  // returned owns the first reference.
  static Microsoft::WRL::ComPtr<FileDropTarget> make(HWND client, Report report);

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  FileDropTarget(HWND client, Report report) : client_(client), report_(std::move(report)) {}
  void report(FileDrag::Kind kind, std::vector<std::string> paths, POINTL point) const;

  HWND client_;
  Report report_;
  bool entered_ = false;
  DWORD effect_ = DROPEFFECT_NONE;
};

// The full paths of the files a drag carries (its CF_HDROP list); none when it carries no files.
std::vector<std::string> draggedFiles(IDataObject* data);

// Puts `target` in place of the drop target of each window inside `parent` that has none of the host's yet,
// and adds it to `taken`. A window that is not a drop window is skipped.
void takeOverDrops(HWND parent, IDropTarget* target, std::set<HWND>& taken);

}  // namespace palumeno::platform::windowsos
