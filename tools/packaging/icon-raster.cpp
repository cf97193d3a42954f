// Rasterises the brand mark at the icon theme's sizes, and compiles the window-icon sizes among
// them into the program as a source file.
//   ostrane_icon_raster <brand-mark.svg> <out-dir>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kThemeSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
// Each size here must also be in kThemeSizes: the icon_N arrays are emitted while looping over
// that list, but the final table names one for each entry here, so an extra size would make the
// generated source refer to an undeclared array.
constexpr int kWindowSizes[] = {32, 64, 128, 256};

bool is_window_size(int size) {
  for (int s : kWindowSizes)
    if (s == size) return true;
  return false;
}

bool read_all(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ostrane_icon_raster <svg> <out-dir>\n");
    return 2;
  }
  const std::string svg = argv[1];
  const std::string dir = argv[2];
  // The source is built up in memory and written only after each size has succeeded, so a failure
  // midway leaves PNGs behind but does not touch window_icons.cpp.
  std::ostringstream cpp;
  cpp << "// Generated from icons/brand-mark.svg by ostrane_icon_raster.\n"
         "#include \"window_icons.hpp\"\n\nnamespace ostrane::platform {\n\nnamespace {\n";
  for (int size : kThemeSizes) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(svg.c_str(), size, size, &error);
    if (pixbuf == nullptr) {
      std::fprintf(stderr, "ostrane_icon_raster: %s: %s\n", svg.c_str(), error != nullptr ? error->message : "unreadable");
      return 1;
    }
    const std::string png = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
    if (!gdk_pixbuf_save(pixbuf, png.c_str(), "png", &error, nullptr)) {
      std::fprintf(stderr, "ostrane_icon_raster: %s: %s\n", png.c_str(), error != nullptr ? error->message : "not written");
      return 1;
    }
    g_object_unref(pixbuf);
    if (!is_window_size(size)) continue;
    std::string bytes;
    // Reading the saved PNG back makes the embedded bytes the same as the theme file's.
    if (!read_all(png, bytes)) return 1;
    cpp << "const unsigned char icon_" << size << "[] = {";
    // The inner cast keeps bytes above 127 from turning negative where char is signed, and the
    // outer one prints a number instead of a character: 0x89 comes out as 137. A new line starts
    // at indexes 0, 20, 40 and so on.
    for (size_t i = 0; i < bytes.size(); ++i) cpp << (i % 20 == 0 ? "\n  " : "") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    cpp << "\n};\n";
  }
  cpp << "\n}  // namespace\n\nconst std::vector<std::string_view>& window_icon_pngs() {\n  static const std::vector<std::string_view> pngs{\n";
  // The length is given explicitly because PNG data contains zero bytes, where a view built from
  // the pointer alone would end.
  for (int size : kWindowSizes) cpp << "      {reinterpret_cast<const char*>(icon_" << size << "), sizeof icon_" << size << "},\n";
  cpp << "  };\n  return pngs;\n}\n\n}  // namespace ostrane::platform\n";
  std::ofstream out(dir + "/window_icons.cpp", std::ios::binary);
  out << cpp.str();
  return out ? 0 : 1;
}
