#include "toolkit/win32/Win32Pictures.h"

#include <mutex>
#include <span>

#include "toolkit/Pictures.h"
#include "toolkit/PictureChecks.h"
#include "toolkit/win32/Win32Metafiles.h"

#include "platform/win32/Win32Api.h"

namespace {

// Holds a COM interface and releases it when it goes.
template <class T>
class TComRef {
public:
  TComRef() = default;
  ~TComRef() {
    if (FInterface) FInterface->Release();
  }
  TComRef(const TComRef&) = delete;
  TComRef& operator=(const TComRef&) = delete;
  T** Out() { return &FInterface; }
  void** OutVoid() { return reinterpret_cast<void**>(&FInterface); }
  T* Get() const { return FInterface; }
  T* operator->() const { return FInterface; }

private:
  T* FInterface = nullptr;
};

// The component library for the time of one decode. Pictures are also decoded on the prefetch
// threads, which have none of their own; a thread that has one already (the program's, in a
// single-threaded apartment) keeps it as it is.
class TComScope {
public:
  TComScope() : FResult(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~TComScope() {
    if (SUCCEEDED(FResult)) ::CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

private:
  HRESULT FResult;
};

class TWICGraphic : public TPixelGraphic {
public:
  using TCheck = bool (*)(std::span<const uint8_t>);
  TWICGraphic(const GUID& container, const char* invalidMessage, bool keepsAlpha, TCheck plausible)
      : FContainer(container), FInvalid(invalidMessage), FKeepsAlpha(keepsAlpha), FPlausible(plausible) {}

  void LoadFromBytes(std::span<const uint8_t> bytes) override {
    if (!FPlausible(bytes) || bytes.size() > 0xFFFFFFFFu) throw EInvalidGraphic(FInvalid);
    TComScope com;
    TComRef<IWICImagingFactory> factory;
    TComRef<IWICStream> stream;
    TComRef<IWICBitmapDecoder> decoder;
    TComRef<IWICBitmapFrameDecode> frame;
    TComRef<IWICBitmapSource> converted;
    UINT width = 0, height = 0;
    // The decoder is the one of the extension, not whichever the content looks like.
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  factory.OutVoid())) ||
        FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoder(FContainer, nullptr, decoder.Out())) ||
        FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetSize(&width, &height)))
      throw EInvalidGraphic(FInvalid);
    if (width == 0 || height == 0 || width > 65535 || height > 65535 ||
        static_cast<size_t>(width) * height > JustifiedPixels(bytes.size()))
      throw EInvalidGraphic(FInvalid);
    if (FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), converted.Out())))
      throw EInvalidGraphic(FInvalid);
    const size_t stride = size_t{width} * 4, total = stride * height;
    TBuffer pixels = AllocBuffer(total);
    // B, G, R, A rows, top-down: the toolkit's order already.
    if (FAILED(converted->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(total), pixels.get())))
      throw EInvalidGraphic(FInvalid);
    if (!FKeepsAlpha)
      for (size_t i = 3; i < total; i += 4) pixels.get()[i] = 255;
    SetPixels(std::move(pixels), static_cast<int>(width), static_cast<int>(height), FKeepsAlpha, !FKeepsAlpha);
  }

private:
  const GUID& FContainer;
  const char* FInvalid;
  bool FKeepsAlpha;
  TCheck FPlausible;
};

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

class TWICBitmap : public TWICGraphic {
public:
  QV_CLASS(TBitmap)
  // A bitmap draws opaque: whatever its fourth byte holds, only its colours count.
  TWICBitmap() : TWICGraphic(GUID_ContainerFormatBmp, "Bitmap image is not valid", false, BitmapHeaderPlausible) {}

  void LoadFromBytes(std::span<const uint8_t> bytes) override {
    if (BitmapHeaderPlausible(bytes) && LoadPlainRows(bytes)) return;
    TWICGraphic::LoadFromBytes(bytes);
  }

private:
  // Uncompressed 24- and 32-bit rows, what cover bitmaps nearly always are, are copied here: the
  // first decode through the imaging component sets the component up, which costs more than the
  // copy itself (about 30 ms of a start under Wine). Every other kind is the component's. The
  // header has been found plausible: the sides within 65535 and every row inside the file.
  bool LoadPlainRows(std::span<const uint8_t> b) {
    const uint32_t offset = Le32(&b[10]), headerSize = Le32(&b[14]);
    if (headerSize < 40 || headerSize > b.size() - 14 || offset < 14 + headerSize) return false;
    const int64_t width = static_cast<int32_t>(Le32(&b[18])), rows = static_cast<int32_t>(Le32(&b[22]));
    const uint16_t planes = Le16(&b[26]), bpp = Le16(&b[28]);
    if (planes != 1 || Le32(&b[30]) != 0 || (bpp != 24 && bpp != 32)) return false;
    const bool bottomUp = rows > 0;
    const size_t height = static_cast<size_t>(bottomUp ? rows : -rows), pixelBytes = bpp / 8u;
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    if (width <= 0 || height == 0 || offset + stride * height > b.size()) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    TBuffer pixels = AllocBuffer(rowBytes * height);
    // The rows stay in the file's order, which SetPixels is told.
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* from = b.data() + offset + y * stride;
      uint8_t* to = pixels.get() + y * rowBytes;
      for (int64_t x = 0; x < width; ++x, from += pixelBytes, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 255;
      }
    }
    SetPixels(std::move(pixels), static_cast<int>(width), static_cast<int>(height), false, true, bottomUp);
    return true;
  }
};

class TWICIcon : public TWICGraphic {
public:
  QV_CLASS(TIcon)
  // An icon draws over what lies beneath it: its transparent parts leave the background.
  TWICIcon() : TWICGraphic(GUID_ContainerFormatIco, "Icon image is not valid", true, IconHeaderPlausible) {}
};

}  // namespace

void RegisterWin32PictureFormats() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterFileFormat("ico", "Icon", [] { return std::make_unique<TWICIcon>(); });
    RegisterFileFormat("bmp", "Bitmaps", [] { return std::make_unique<TWICBitmap>(); });
    RegisterFileFormat("wmf", "Metafile",
                       [] { return std::make_unique<TWin32Metafile>(TWin32Metafile::TKind::Windows); });
    RegisterFileFormat("emf", "Enhanced Metafile",
                       [] { return std::make_unique<TWin32Metafile>(TWin32Metafile::TKind::Enhanced); });
  });
}
