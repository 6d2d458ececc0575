#pragma once
// A COM object of the host's own that offers one interface: its reference count, and the interface or IUnknown
// to whoever asks. It is owned by its references from the start and deletes itself at the last release.
#include <windows.h>

#include <wrl/client.h>

#include <atomic>

namespace palumeno::platform::windowsos {

template <typename Interface>
class ComObject : public Interface {
 public:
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

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// The pointer that owns the reference an object of the host's own is made with. Not ComPtr::Attach: the
// toolchain's takes a reference of its own besides, and the object would never go.
template <typename Interface>
Microsoft::WRL::ComPtr<Interface> adopt(Interface* made) {
  Microsoft::WRL::ComPtr<Interface> owner;
  *owner.GetAddressOf() = made;
  return owner;
}

}  // namespace palumeno::platform::windowsos
