/*
 * Decodes the first frame of a picture through WIC into a GMEM_FIXED block laid out as a 24-bit
 * bottom-up BMP file. Decode converts the frame to 32-bit BGRA and copies it into the block one
 * band of rows at a time, dropping each pixel's fourth byte. Each COM interface is held in a
 * ComPtr that releases it. The block goes to the caller only through release() once every band is
 * copied; any earlier failure returns null.
 */
#include "dlls/imaging/bmpblock.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/comapartment.h"
#include "core/handles.h"
#include "foundation/bmpformat.h"

namespace {

// Releases a COM interface when it goes out of scope.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (p_)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

std::wstring WidePath(const char* path)
{
    // The first call measures the length including the terminator, and the string is then cut back
    // by one. A path that cannot be converted gives an empty string, and Decode fails.
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    wide.resize(size_t(n) - 1);
    return wide;
}

HGLOBAL Decode(const char* path, size_t* size)
{
    const std::wstring wide = WidePath(path);
    if (wide.empty())
        return nullptr;
    tcomapartment com;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))))
        return nullptr;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.Out())))
        return nullptr;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Out())))
        return nullptr;
    UINT width = 0, height = 0;
    // The size is bounded before any pixel memory is taken. 4096 x 4096 reaches the 16 Mi pixel
    // cap exactly and passes, while 16384 x 2048 fails.
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 || width > MaxPictureSide ||
        height > MaxPictureSide || (unsigned long long)width * height > MaxPicturePixels)
        return nullptr;
    // The converter to 24-bit BGR fails for some sources (indexed, 16-bit grey) where 32-bit BGRA
    // works: convert to that and pack to 24 bits here.
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)))
        return nullptr;

    DibInfoHeader header;
    header.width = int32_t(width);
    header.height = int32_t(height);
    header.bitcount = 24;
    // Rows use the stride DibStride gives for 24 bits. GMEM_ZEROINIT leaves any padding bytes
    // after each row's pixels zero.
    const size_t stride = size_t(DibStride(width, 24));
    const size_t bits_size = stride * height;
    // Pixel rows start at offset 54, right after the 14-byte file header and the 40-byte info
    // header of a BMP without a palette.
    const size_t total = 54 + bits_size;
    tglobalblock block(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, total));
    if (!block)
        return nullptr;
    uint8_t* out = static_cast<uint8_t*>(block.get());
    const std::string head = WriteBmpImage(header, 0, nullptr, nullptr, 0);
    std::memcpy(out, head.data(), head.size());
    // The file-size field must name the whole image.
    const uint32_t file_size = uint32_t(total);
    // Offset 2 is the size field of the BMP file header, stored little-endian as the memcpy of a
    // uint32_t writes it on Windows.
    std::memcpy(out + 2, &file_size, 4);

    // A band of rows at a time keeps the extra memory small for large pictures.
    const UINT band = 64;
    std::vector<uint8_t> rows(size_t(width) * 4 * band);
    for (UINT top = 0; top < height; top += band) {
        // The last band may be short: a height of 150 gives bands of 64, 64 and 22 rows.
        const UINT n = height - top < band ? height - top : band;
        WICRect rect = {0, INT(top), INT(width), INT(n)};
        // The source stride is width*4 because BGRA rows carry no padding, and the buffer size
        // passed covers exactly the band's n rows.
        if (FAILED(converter->CopyPixels(&rect, width * 4, UINT(width) * 4 * n, rows.data())))
            return nullptr;
        for (UINT r = 0; r < n; ++r) {
            const uint8_t* s = rows.data() + size_t(r) * width * 4;
            // Bottom-up storage: the picture's row y is the stored row height - 1 - y.
            uint8_t* d = out + 54 + stride * (height - 1 - (top + r));
            for (UINT x = 0; x < width; ++x, s += 4, d += 3) {
                // BGRA and BMP's 24-bit pixels share the blue, green, red order of their first
                // three bytes, so alpha is dropped without reordering.
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
    *size = total;
    return block.release();
}

}  // namespace

HGLOBAL DecodePictureToBmpBlock(const char* path, size_t* size)
{
    // A null size is pointed at a local variable, so Decode can write `*size` unconditionally.
    size_t ignored = 0;
    if (!size)
        size = &ignored;
    *size = 0;
    // A null or empty path fails here, with `*size` already set to 0.
    if (!path || !*path)
        return nullptr;
    return Decode(path, size);
}
