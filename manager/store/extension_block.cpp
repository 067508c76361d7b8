#include "manager/store/extension_block.h"

#include "manager/store/file_fields.h"

namespace vk {
namespace {

constexpr std::size_t kBlockHeaderSize = 4 + 2 + 4 + 4;

std::uint32_t fnv1a(const unsigned char* data, std::size_t size) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x01000193u;
  }
  return h;
}

void putU16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

void putWide(std::vector<unsigned char>& out, const char16_t* text, std::size_t n) {
  putU16(out, static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) putU16(out, static_cast<std::uint16_t>(text[i]));
}

std::uint16_t u16At(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32At(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

void appendExtensionBlock(std::vector<unsigned char>& image, const WideRecord* records,
                          std::uint32_t count) {
  std::vector<unsigned char> body;
  putU16(body, static_cast<std::uint16_t>(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    const WideRecord& r = records[i];
    std::vector<unsigned char> entry;
    putU16(entry, r.kind);
    putWide(entry, r.title, titleLengthOf(r));
    putWide(entry, r.className, classLengthOf(r));
    putWide(entry, r.program, programLengthOf(r));
    putU16(body, static_cast<std::uint16_t>(entry.size()));
    body.insert(body.end(), entry.begin(), entry.end());
  }
  putU32(image, kExtensionMarker);
  putU16(image, kExtensionVersion);
  putU32(image, static_cast<std::uint32_t>(body.size()));
  putU32(image, fnv1a(body.data(), body.size()));
  image.insert(image.end(), body.begin(), body.end());
}

ExtensionRead readExtensionBlock(const unsigned char* data, std::size_t size,
                                 std::uint32_t lockCount, std::vector<WideRecord>& records) {
  records.clear();
  if (size == 0) return ExtensionRead::Absent;
  if (size < kBlockHeaderSize || u32At(data) != kExtensionMarker) return ExtensionRead::Ignored;
  if (u16At(data + 4) != kExtensionVersion) return ExtensionRead::Ignored;
  const std::uint32_t length = u32At(data + 6);
  if (length > size - kBlockHeaderSize) return ExtensionRead::Ignored;
  const unsigned char* body = data + kBlockHeaderSize;
  if (fnv1a(body, length) != u32At(data + 10)) return ExtensionRead::Ignored;

  FieldReader in(body, length);
  std::uint16_t entryCount = 0;
  if (!in.readU16(entryCount) || entryCount != lockCount) return ExtensionRead::Ignored;
  std::vector<WideRecord> read;
  read.reserve(entryCount);
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    std::uint16_t entryLength = 0;
    if (!in.readU16(entryLength)) return ExtensionRead::Ignored;
    const std::size_t entryStart = in.position();
    if (!in.skip(entryLength)) return ExtensionRead::Ignored;
    FieldReader entry(body + entryStart, entryLength);
    WideRecord r = emptyWideRecord();
    std::uint16_t kind = 0;
    if (!entry.readU16(kind)) return ExtensionRead::Ignored;
    if (kind != static_cast<std::uint16_t>(LockKind::Window) &&
        kind != static_cast<std::uint16_t>(LockKind::Program)) {
      return ExtensionRead::Ignored;
    }
    r.kind = kind;
    struct Field {
      char16_t* text;
      std::uint16_t* length;
      std::size_t capacity;
    } fields[] = {{r.title, &r.titleLength, kWideTextCapacity},
                  {r.className, &r.classLength, kWideTextCapacity},
                  {r.program, &r.programLength, kWideProgramCapacity}};
    for (const Field& f : fields) {
      std::uint16_t n = 0;
      if (!entry.readU16(n)) return ExtensionRead::Ignored;
      const unsigned char* units = body + entryStart + entry.position();
      if (!entry.skip(static_cast<std::size_t>(n) * 2)) return ExtensionRead::Ignored;
      char16_t text[kWideProgramCapacity];
      const std::size_t kept = n < f.capacity - 1 ? n : f.capacity - 1;
      for (std::size_t k = 0; k < kept; ++k) text[k] = static_cast<char16_t>(u16At(units + 2 * k));
      setWideText(f.text, *f.length, f.capacity, text, kept);
    }
    read.push_back(r);
  }
  records.swap(read);
  return ExtensionRead::Read;
}

}  // namespace vk
