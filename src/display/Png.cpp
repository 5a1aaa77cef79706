/*
 * Loads the picture named by works.imageName into the background. getPng stamps the file and, when
 * DecodedPictures holds a picture with that stamp, copies it; otherwise decode reads the file
 * through libpng, checks it against the screen and turns it into the background's byte order. The
 * background is written only once a whole picture is in memory, so a file that breaks off halfway
 * leaves it as it was. Each refusal in decode except a missing screen logs a message.
 */
#include "display/Png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/Works.h"
#include "display/Fb.h"
#include "platform/FileStamp.h"
#include "platform/StdioFile.h"

namespace {

// Owns the read and info structures of one picture.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    // Works at any stage of decode: without a read structure there is nothing to free, and without
    // an info structure libpng gets a null in its place.
    ~PngReader() {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
};

// libpng reports its errors by a long jump back into these three functions; none of them
// holds an object with a destructor.
bool readHeader(PngReader& reader, std::FILE* file, Header& header) {
    // The jump target must belong to a function that is still running, so each of the three sets
    // its own before calling libpng; the one set here is dead once readHeader returns.
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_init_io(reader.png, file);
    // decode has already read the 8 signature bytes from the file; without this libpng would look
    // for them again and fail.
    png_set_sig_bytes(reader.png, 8);
    png_read_info(reader.png, reader.info);
    header.width = png_get_image_width(reader.png, reader.info);
    header.height = png_get_image_height(reader.png, reader.info);
    header.bitDepth = png_get_bit_depth(reader.png, reader.info);
    header.colorType = png_get_color_type(reader.png, reader.info);
    return true;
}

bool prepareRows(PngReader& reader, size_t& rowBytes) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    // Must come before png_read_update_info, which fixes the transformations and thereby the row
    // size asked for next.
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    rowBytes = png_get_rowbytes(reader.png, reader.info);
    return true;
}

bool readRows(PngReader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    // An interlaced picture is read in several passes over the same rows, which is why decode
    // gives every row a buffer of its own for the whole read.
    png_read_image(reader.png, rows);
    return true;
}

// The checks of a picture against the screen, with their messages; false when refused.
bool fitsScreen(Log& log, const char* name, const Header& header, const Framebuffer& fb) {
    // Width and height are upper limits: a smaller picture passes and covers just part of the
    // background.
    if (header.width > static_cast<png_uint_32>(fb.width)) {
        LogPrintf(log, kLogError, "%s image has %d cols not %d", name,
                  static_cast<int>(header.width), fb.width);
        return false;
    }
    if (header.height > static_cast<png_uint_32>(fb.height)) {
        LogPrintf(log, kLogError, "%s image has %d rows not %d", name,
                  static_cast<int>(header.height), fb.height);
        return false;
    }
    // The conversion in decode and the row copy both count on 4 bytes a pixel, in the file and on
    // the screen.
    if (header.bitDepth != 8 || fb.pixelSize != 4 || header.colorType != PNG_COLOR_TYPE_RGBA) {
        LogPrintf(log, kLogError, "%s image has %d pixels not %d or color_type is %d not %d", name,
                  header.bitDepth, fb.pixelSize, header.colorType, PNG_COLOR_TYPE_RGBA);
        return false;
    }
    return true;
}

// The picture into the top left corner of the background.
void copyToBackground(const DecodedPicture& picture, Framebuffer& fb) {
    // Source rows follow each other without gaps while target rows are lineSize apart. A picture
    // 100 wide on a screen 800 wide copies 400 bytes and moves on 3200. fitsScreen must have
    // passed, as nothing is clipped here.
    const size_t rowBytes = size_t{picture.width} * 4;
    for (unsigned r = 0; r < picture.height; ++r) {
        std::memcpy(fb.back + size_t{r} * fb.lineSize, picture.pixels.data() + r * rowBytes,
                    rowBytes);
    }
    fbBackChanged(&fb);
}

// Decodes the file; nullptr (after its message) when it cannot be used on this screen.
std::shared_ptr<DecodedPicture> decode(Log& log, const char* name, const std::string& path,
                                       Framebuffer* fb) {
    StdioFile file = OpenStdioFile(path, "rb");
    if (!file) {
        LogPrintf(log, kLogError, "%s image could not be opened", name);
        return nullptr;
    }
    png_byte signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        LogPrintf(log, kLogError, "%s image is not a PNG file", name);
        return nullptr;
    }
    // Declared after the file, so it is destroyed first and libpng's structures go while the file
    // they read from is still open.
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reader.png == nullptr) {
        LogPrintf(log, kLogError, "%s PNG_create_read_struct failed", name);
        return nullptr;
    }
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        LogPrintf(log, kLogError, "%s PNG_create_info_struct failed", name);
        return nullptr;
    }
    Header header;
    if (!readHeader(reader, file.get(), header)) {
        LogPrintf(log, kLogError, "%s error during init_io", name);
        return nullptr;
    }
    // Without a screen there is nowhere to put the picture.
    if (fb == nullptr) return nullptr;
    if (!fitsScreen(log, name, header, *fb)) return nullptr;
    size_t rowBytes = 0;
    if (!prepareRows(reader, rowBytes)) {
        LogPrintf(log, kLogError, "%s error during reading image", name);
        return nullptr;
    }
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[header.height]);
    // rows is the plain pointer table libpng wants and rowBuffers owns the memory behind it, so
    // any return from here on frees the rows already made.
    std::unique_ptr<std::unique_ptr<png_byte[]>[]> rowBuffers(
        new (std::nothrow) std::unique_ptr<png_byte[]>[header.height]);
    if (!rows || !rowBuffers) {
        LogPrintf(log, kLogError, "%s unable to alloc row_pointers for image", name);
        return nullptr;
    }
    for (png_uint_32 r = 0; r < header.height; ++r) {
        rowBuffers[r].reset(new (std::nothrow) png_byte[rowBytes]);
        if (!rowBuffers[r]) {
            LogPrintf(log, kLogError, "%s unable to alloc row_pointers[%d] for image", name,
                      static_cast<int>(r));
            return nullptr;
        }
        rows[r] = rowBuffers[r].get();
    }
    if (!readRows(reader, rows.get())) {
        LogPrintf(log, kLogError, "%s error during reading image", name);
        return nullptr;
    }
    // Only a picture read whole reaches the background.
    auto picture = std::make_shared<DecodedPicture>();
    picture->width = header.width;
    picture->height = header.height;
    picture->pixels.resize(size_t{header.width} * header.height * 4);
    uint8_t* target = picture->pixels.data();
    for (png_uint_32 r = 0; r < header.height; ++r) {
        const png_byte* source = rows[r];
        for (png_uint_32 c = 0; c < header.width; ++c, target += 4) {
            // Red and blue change places and alpha is dropped, not blended: 10, 20, 30, 255 in the
            // file becomes 30, 20, 10, 0.
            target[0] = source[c * 4 + 2];
            target[1] = source[c * 4 + 1];
            target[2] = source[c * 4 + 0];
            target[3] = 0;
        }
    }
    return picture;
}

}  // namespace

void getPng(Works& works) {
    Log& log = *works.sys.log;
    Framebuffer* fb = works.fb;
    char name[200] = {};
    std::snprintf(name, sizeof name, "%s.png", works.imageName.get().c_str());
    const std::string path = works.sys.paths.of(name);

    // Stamped before the file is read: a change after this moment is seen next time.
    FileStamp stamp;
    const bool stamped = StampOfFile(path, stamp);
    if (stamped) {
        if (const auto kept = works.pictures.find(path, stamp)) {
            if (fb == nullptr) return;
            // decode returns only 8-bit RGBA pictures, so those two values are known for a kept
            // one; its size is still checked against the screen before the copy.
            const Header header{kept->width, kept->height, 8, PNG_COLOR_TYPE_RGBA};
            if (fitsScreen(log, name, header, *fb)) copyToBackground(*kept, *fb);
            return;
        }
    }
    // Also reached when the file could not be stamped, so that decode logs why it cannot be
    // opened.
    const auto picture = decode(log, name, path, fb);
    if (picture == nullptr) return;
    // Set before keep shares the picture with other threads; find compares this stamp with the
    // file's.
    picture->stamp = stamp;
    // fb is not null here, because decode returns no picture without a screen.
    copyToBackground(*picture, *fb);
    // Without a stamp a later change of the file could not be noticed, so such a picture is used
    // once and not kept.
    if (stamped) works.pictures.keep(path, picture);
}
