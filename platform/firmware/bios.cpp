// The video BIOS (INT 10h): the VGA mode set and the VBE functions.
#include <cstring>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace {

// AX after a VBE call: AL 4Fh says the function is supported, AH 00h that it worked or 01h that it
// failed.
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;

struct VbeMode {
    uint16_t number;
    uint16_t width, height;
    uint8_t bits_per_pixel;
    ScanoutKind kind;
};

const VbeMode kVbeModes[] = {
    {0x100, 640, 400, 8, ScanoutKind::Packed8},
    {0x101, 640, 480, 8, ScanoutKind::Packed8},
    {0x10D, 320, 200, 15, ScanoutKind::Direct15},
    {0x10F, 320, 200, 24, ScanoutKind::Direct24},
};

// Looks the mode up by its low nine bits, so 4101h finds 101h; null means no such mode. The result
// points into the caller's storage, not the table, so it lasts only as long as that storage does.
const VbeMode* FindVbeMode(const AdapterProfile& profile, uint16_t number, VbeMode* storage) {
    for (const auto& m : kVbeModes) {
        if (m.number == (number & 0x1FF)) {
            *storage = m;
            // The profile's change of depth goes into the copy, so mode information, pitch and
            // scanout kind agree on 32 bits while the shared table stays at 24.
            if (m.number == 0x10F && profile.direct24_as_32bpp) {
                storage->bits_per_pixel = 32;
                storage->kind = ScanoutKind::Direct32;
            }
            return storage;
        }
    }
    return nullptr;
}

uint16_t BytesPerLine(const VbeMode& m) {
    // Rounds up to whole bytes: 15 bits give 22 / 8 = 2, so a 320-pixel line takes 640 bytes; 24
    // bits give 31 / 8 = 3, or 960 bytes.
    const unsigned bytes = (m.bits_per_pixel + 7u) / 8u;  // 15 bits take a word
    return static_cast<uint16_t>(m.width * bytes);
}

// Low byte first whatever the host's byte order, and with no demand on the block's alignment.
void Put16(uint8_t* block, int offset, uint16_t v) {
    block[offset] = static_cast<uint8_t>(v);
    block[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// The 256-byte ModeInfoBlock as VBE 1.2 lays it out. ES:DI may be any
// program buffer, so the record is built apart and copied in.
void FillModeInfo(const AdapterProfile& profile, const VbeMode& m, uint8_t* block) {
    // Zeroed first, so that fields not set below, such as the colour masks of the 8-bit modes,
    // read as zero.
    VbeModeInfo info{};
    const uint16_t pitch = BytesPerLine(m);
    info.ModeAttributes = 0x001F;  // supported, extended info, BIOS output, colour, graphics
    info.WinAAttributes = 0x07;    // exists, readable, writable
    info.WinBAttributes = 0x00;    // no window B
    info.WinGranularity = profile.granularity_kb;
    info.WinSize = static_cast<uint16_t>(kWindowBytes / 1024);
    info.WinASegment = VideoSegment;
    info.BytesPerScanLine = pitch;
    info.XResolution = m.width;
    info.YResolution = m.height;
    info.XCharSize = 8;
    info.YCharSize = 16;
    info.NumberOfPlanes = 1;
    info.BitsPerPixel = m.bits_per_pixel;
    info.NumberOfBanks = 1;
    info.MemoryModel = m.bits_per_pixel == 8 ? 4 : 6;  // packed pixel or direct colour
    // Counts the pages beyond the first: 640 x 480 at 8 bits takes 307200 bytes, 1048576 / 307200
    // = 3 fit, and the field holds 2.
    info.NumberOfImagePages = static_cast<uint8_t>(Adapter::kMemoryBytes / (static_cast<uint32_t>(pitch) * m.height) - 1);
    info.Reserved = 1;
    if (m.bits_per_pixel == 15) {
        info.RedMaskSize = 5, info.RedFieldPosition = 10;
        info.GreenMaskSize = 5, info.GreenFieldPosition = 5;
        info.BlueMaskSize = 5, info.BlueFieldPosition = 0;
        info.RsvdMaskSize = 1, info.RsvdFieldPosition = 15;
    } else if (m.bits_per_pixel >= 24) {
        info.RedMaskSize = 8, info.RedFieldPosition = 16;
        info.GreenMaskSize = 8, info.GreenFieldPosition = 8;
        info.BlueMaskSize = 8, info.BlueFieldPosition = 0;
        if (m.bits_per_pixel == 32) info.RsvdMaskSize = 8, info.RsvdFieldPosition = 24;
    }
    std::memcpy(block, &info, sizeof info);
}

}  // namespace

// Picks the function by AH and answers in the same registers. Both kinds of mode set keep one
// order: refuse an unknown mode before anything changes, call BeforeModeSet, program the adapter,
// record the mode, and only then tell the front end, which may be absent.
void Machine::Int10(CpuRegisters& regs) {
    const AdapterProfile& profile = adapter_.Profile();
    switch (regs.ah()) {
        case 0x00: {  // set video mode AL; bit 7 keeps video memory
            // AL 93h, for example, is mode 13h with memory kept.
            const uint8_t mode = regs.al() & 0x7F;
            const bool keep = (regs.al() & 0x80) != 0;
            const bool chipset = mode == kChipsetMode && profile.has_chipset_mode;
            const bool known = mode == 0x03 || (mode == 0x13 && profile.has_mode13h) || chipset;
            if (!known) break;  // a mode the adapter lacks leaves the BIOS byte as it was
            BeforeModeSet();
            if (chipset) {
                adapter_.ProgramChipsetMode(keep);
            } else {
                adapter_.ProgramVgaMode(mode, keep);
            }
            bios_data_[kBiosVideoModeOffset] = mode;
            // Zero marks a VGA mode; without this, function 4F03h would go on reporting a VBE mode
            // set earlier.
            current_vbe_mode_ = 0;
            if (front_end_) front_end_->OnModeSet();
            break;
        }
        case 0x0F:  // get video mode
            regs.set_al(bios_data_[kBiosVideoModeOffset]);
            regs.set_ah(80);
            // BH, the active page, is 0; BL stays as the caller had it.
            regs.bx = static_cast<uint16_t>(regs.bx & 0x00FF);
            break;
        case 0x4F: {
            if (!profile.has_vbe) break;  // no VBE: AX comes back as it went in
            VbeMode storage{};
            switch (regs.al()) {
                case 0x00: {  // controller information
                    if (regs.es_di) {
                        auto* block = static_cast<uint8_t*>(regs.es_di);
                        // The caller's buffer must have room for 256 bytes, and whatever it held
                        // is cleared.
                        std::memset(block, 0, 256);
                        std::memcpy(block, "VESA", 4);
                        Put16(block, 4, 0x0102);
                        // TotalMemory, in 64 KB blocks.
                        Put16(block, 18, static_cast<uint16_t>(Adapter::kMemoryBytes / 65536));
                    }
                    regs.ax = kVbeOk;
                    break;
                }
                case 0x01: {  // mode information into ES:DI
                    const VbeMode* m = FindVbeMode(profile, regs.cx, &storage);
                    if (!m || !regs.es_di) {
                        regs.ax = kVbeFailed;
                        break;
                    }
                    FillModeInfo(profile, *m, static_cast<uint8_t*>(regs.es_di));
                    regs.ax = kVbeOk;
                    break;
                }
                case 0x02: {  // set mode BX; bit 15 keeps video memory
                    const VbeMode* m = FindVbeMode(profile, regs.bx & 0x7FFF, &storage);
                    if (!m) {
                        regs.ax = kVbeFailed;
                        break;
                    }
                    BeforeModeSet();
                    adapter_.ProgramExtendedMode(m->kind, m->width, m->height, BytesPerLine(*m),
                                                 (regs.bx & 0x8000) != 0);
                    // The table's number, without the flag bits the caller passed, is what 4F03h
                    // gives back. The BIOS mode byte is left alone.
                    current_vbe_mode_ = m->number;
                    if (front_end_) front_end_->OnModeSet();
                    regs.ax = kVbeOk;
                    break;
                }
                case 0x03:  // current mode
                    regs.bx = current_vbe_mode_ ? current_vbe_mode_ : bios_data_[kBiosVideoModeOffset];
                    regs.ax = kVbeOk;
                    break;
                case 0x05: {  // window control: BH 0 set, 1 get; BL window (only A)
                    if (regs.bl() != 0) {
                        regs.ax = kVbeFailed;
                        break;
                    }
                    // Window positions in DX count granules: at 64 KB, DX 3 asks for byte 196608,
                    // and a get divides that back to 3.
                    const uint32_t granularity = profile.granularity_kb * 1024u;
                    if (regs.bh() == 1) {
                        regs.dx = static_cast<uint16_t>(adapter_.WindowBase() / granularity);
                        regs.ax = kVbeOk;
                    } else if (regs.bh() == 0) {
                        regs.ax = adapter_.SetWindowBase(regs.dx * granularity) ? kVbeOk : kVbeFailed;
                    } else {
                        regs.ax = kVbeFailed;
                    }
                    break;
                }
                default:
                    regs.ax = kVbeFailed;
                    break;
            }
            break;
        }
        default:
            break;  // functions this BIOS does not have change nothing
    }
}

}  // namespace pc
