#pragma once
// A COM object of one callback interface (a WebView2 completion or event handler) that runs a function: WebView2
// holds it by reference count and calls its Invoke on the main thread.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace palumeno::platform::windowsos {

template <typename Interface, typename... Args>
class ComCallback final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // Owned by its references from the start: the caller hands it on and releases its own.
  static Interface* make(Function call) { return new ComCallback(std::move(call)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(Interface) || iid == __uuidof(IUnknown)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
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
  ~ComCallback() = default;

  std::atomic<ULONG> references_{1};
  Function call_;
};

}  // namespace palumeno::platform::windowsos
