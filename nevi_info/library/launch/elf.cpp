#include <elf.h>

#include <cstdio>
#include <cstring>

#include "nevi_info/library/launch/launch.h"

namespace {

bool readAt(std::FILE* file, long offset, void* into, std::size_t size) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(into, 1, size, file) == size;
}

// The section header at `index`; false when it cannot be read.
bool sectionAt(std::FILE* file, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr* section) {
  if (index >= header.e_shnum) return false;
  const Elf64_Off offset = header.e_shoff + static_cast<Elf64_Off>(index) * header.e_shentsize;
  return readAt(file, static_cast<long>(offset), section, sizeof *section);
}

// The family named by the entries of the dynamic section `dynamic`, whose
// names lie in the section it links to.
LibraryFamily familyOfDynamic(std::FILE* file, const Elf64_Ehdr& header,
                              const Elf64_Shdr& dynamic, char* needed, std::size_t size) {
  Elf64_Shdr strings{};
  if (!sectionAt(file, header, dynamic.sh_link, &strings)) return LibraryFamily::OTHER_FAMILY;
  for (Elf64_Xword at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry{};
    if (!readAt(file, static_cast<long>(dynamic.sh_offset + at), &entry, sizeof entry)) break;
    if (entry.d_tag == DT_NULL) break;
    // A DT_NEEDED entry's value is the name's place in the string table.
    const Elf64_Xword place = entry.d_un.d_val;  // NOLINT(cppcoreguidelines-pro-type-union-access)
    if (entry.d_tag != DT_NEEDED || place >= strings.sh_size) continue;
    char name[256] = "";
    // A name at the end of the file is read as far as it goes.
    std::fseek(file, static_cast<long>(strings.sh_offset + place), SEEK_SET);
    const std::size_t got = std::fread(name, 1, sizeof name - 1, file);
    name[got] = '\0';
    const LibraryFamily family = familyOfLibraryName(name);
    if (family == LibraryFamily::OTHER_FAMILY) continue;
    if (needed != nullptr) std::snprintf(needed, size, "%s", name);
    return family;
  }
  return LibraryFamily::OTHER_FAMILY;
}

}  // namespace

LibraryFamily neededMpiFamily(const char* path, char* needed, std::size_t size) {
  if (needed != nullptr && size > 0) needed[0] = '\0';
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return LibraryFamily::OTHER_FAMILY;
  LibraryFamily family = LibraryFamily::OTHER_FAMILY;
  Elf64_Ehdr header{};
  // 64-bit ELF files only: the MPI libraries of this platform are no other.
  const bool elf = readAt(file, 0, &header, sizeof header) &&
                   std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                   header.e_ident[EI_CLASS] == ELFCLASS64 &&
                   header.e_shentsize == sizeof(Elf64_Shdr);
  for (unsigned index = 0; elf && index < header.e_shnum; ++index) {
    Elf64_Shdr section{};
    if (!sectionAt(file, header, index, &section)) break;
    if (section.sh_type != SHT_DYNAMIC) continue;
    family = familyOfDynamic(file, header, section, needed, size);
    break;
  }
  std::fclose(file);
  return family;
}
