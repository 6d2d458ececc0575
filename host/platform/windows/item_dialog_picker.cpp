#include "platform/windows/item_dialog_picker.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "platform/windows/item_dialog_setup.hpp"
#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

using Microsoft::WRL::ComPtr;

// A thread already in a single-threaded apartment still counts as entered, because S_FALSE is a
// success and needs its own CoUninitialize. On a thread in a multithreaded apartment the call
// fails, and there is nothing to undo.
struct Apartment {
  bool entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  Apartment() = default;
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment() {
    if (entered) CoUninitialize();
  }
};

bool pickingFolders(FilePickerMode mode) {
  return mode == FilePickerMode::OneFolder || mode == FilePickerMode::SeveralFolders;
}

// The options a mode sets outright; none where the dialog keeps its own, to which a save adds the question
// before replacing a file.
std::optional<FILEOPENDIALOGOPTIONS> exactOptions(FilePickerMode mode) {
  // SetOptions replaces the whole set, so a value returned here drops the dialog's defaults.
  switch (mode) {
    case FilePickerMode::SeveralFiles:
      return FOS_ALLOWMULTISELECT;
    case FilePickerMode::OneFolder:
      return FOS_PICKFOLDERS;
    case FilePickerMode::SeveralFolders:
      return FOS_PICKFOLDERS | FOS_ALLOWMULTISELECT;
    case FilePickerMode::OneFile:
    case FilePickerMode::Save:
      break;
  }
  return std::nullopt;
}

HRESULT setFileTypes(IFileDialog* dialog, const FilePickerSpec& picker) {
  if (picker.defaultExtension && !picker.defaultExtension->empty()) {
    if (HRESULT hr = dialog->SetDefaultExtension(toWide(*picker.defaultExtension).c_str()); FAILED(hr)) return hr;
  }
  std::vector<std::wstring> texts;
  for (const auto& row : fileTypeRows(picker.types)) {
    texts.push_back(toWide(row.name));
    texts.push_back(toWide(row.pattern));
  }
  // Filled only once texts is complete, because the rows point into its strings and a growing
  // vector would move them. Two types give four texts, read as pairs starting at 0 and 2.
  std::vector<COMDLG_FILTERSPEC> rows;
  for (std::size_t i = 0; i < texts.size(); i += 2) rows.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  return dialog->SetFileTypes(static_cast<UINT>(rows.size()), rows.data());
}

HRESULT setOptions(IFileDialog* dialog, FilePickerMode mode) {
  if (auto exact = exactOptions(mode)) return dialog->SetOptions(*exact);
  if (mode != FilePickerMode::Save) return S_OK;
  FILEOPENDIALOGOPTIONS options = 0;
  if (HRESULT hr = dialog->GetOptions(&options); FAILED(hr)) return hr;
  return dialog->SetOptions(options | FOS_OVERWRITEPROMPT);
}

HRESULT configure(IFileDialog* dialog, const FilePickerSpec& picker) {
  const bool folders = pickingFolders(picker.mode);
  if (!folders) {
    if (HRESULT hr = setFileTypes(dialog, picker); FAILED(hr)) return hr;
  }
  if (picker.folder) {
    // A folder that is not there leaves the dialog where it would start anyway.
    ComPtr<IShellItem> folder;
    std::wstring text = toWide(startFolderText(toUtf8(picker.folder->native())));
    if (SUCCEEDED(SHCreateItemFromParsingName(text.c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
      if (HRESULT hr = dialog->SetFolder(folder.Get()); FAILED(hr)) return hr;
    }
  }
  if (picker.fileName && !folders) {
    if (HRESULT hr = dialog->SetFileName(toWide(*picker.fileName).c_str()); FAILED(hr)) return hr;
  }
  if (HRESULT hr = setOptions(dialog, picker.mode); FAILED(hr)) return hr;
  // After the options: a dialog may give itself a title of its own when it is told to pick folders.
  if (picker.title) return dialog->SetTitle(toWide(*picker.title).c_str());
  return S_OK;
}

std::optional<std::string> pathOf(IShellItem* item) {
  wchar_t* path = nullptr;
  // The shell allocates the path, so it is copied and then freed with CoTaskMemFree. An item
  // outside the file system fails here, and that makes the whole result empty.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::string text = toUtf8(path);
  CoTaskMemFree(path);
  return text;
}

std::optional<std::vector<std::string>> results(IFileDialog* dialog, FilePickerMode mode) {
  std::vector<std::string> paths;
  if (mode != FilePickerMode::SeveralFiles && mode != FilePickerMode::SeveralFolders) {
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(&item))) return std::nullopt;
    auto path = pathOf(item.Get());
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
    return paths;
  }
  ComPtr<IFileOpenDialog> open;
  ComPtr<IShellItemArray> items;
  DWORD count = 0;
  if (FAILED(dialog->QueryInterface(IID_PPV_ARGS(&open))) || FAILED(open->GetResults(&items)) ||
      FAILED(items->GetCount(&count)))
    return std::nullopt;
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    if (FAILED(items->GetItemAt(i, &item))) return std::nullopt;
    auto path = pathOf(item.Get());
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace

std::optional<std::vector<std::string>> runItemDialog(const FilePickerSpec& picker) {
  Apartment apartment;
  if (!apartment.entered) return std::nullopt;
  // Either dialog is held through the interface they share.
  ComPtr<IFileDialog> dialog;
  const bool save = picker.mode == FilePickerMode::Save;
  HRESULT created =
      save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IFileSaveDialog), &dialog)
           : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IFileOpenDialog), &dialog);
  if (FAILED(created) || FAILED(configure(dialog.Get(), picker))) return std::nullopt;
  // Cancelling is a failure of Show, like any other.
  if (FAILED(dialog->Show(reinterpret_cast<HWND>(picker.owner)))) return std::nullopt;
  return results(dialog.Get(), picker.mode);
}

}  // namespace palumeno::platform::windowsos
