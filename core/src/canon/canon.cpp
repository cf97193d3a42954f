// The 66-book canon, compiled in: names, codes and the verse count of every chapter.
#include "ostrane/canon.hpp"

#include <algorithm>

namespace ostrane::canon {
namespace {

// Position in these arrays is chapter minus one, and the length is the chapter count, so neither
// is stored separately. Chapter 50 here reads index 49 and gives 26. Dropping or adding one entry
// shifts every later chapter and changes which ids is_verse accepts. The arrays have static
// storage, which keeps the spans in BOOKS valid for the whole run.
constexpr std::uint16_t V1[] = {31, 25, 24, 26, 32, 22, 24, 22, 29, 32, 32, 20, 18, 24, 21, 16, 27, 33, 38, 18, 34, 24, 20, 67, 34, 35, 46, 22, 35, 43, 55, 32, 20, 31, 29, 43, 36, 30, 23, 23, 57, 38, 34, 34, 28, 34, 31, 22, 33, 26};
constexpr std::uint16_t V2[] = {22, 25, 22, 31, 23, 30, 25, 32, 35, 29, 10, 51, 22, 31, 27, 36, 16, 27, 25, 26, 36, 31, 33, 18, 40, 37, 21, 43, 46, 38, 18, 35, 23, 35, 35, 38, 29, 31, 43, 38};
constexpr std::uint16_t V3[] = {17, 16, 17, 35, 19, 30, 38, 36, 24, 20, 47, 8, 59, 57, 33, 34, 16, 30, 37, 27, 24, 33, 44, 23, 55, 46, 34};
constexpr std::uint16_t V4[] = {54, 34, 51, 49, 31, 27, 89, 26, 23, 36, 35, 16, 33, 45, 41, 50, 13, 32, 22, 29, 35, 41, 30, 25, 18, 65, 23, 31, 40, 16, 54, 42, 56, 29, 34, 13};
constexpr std::uint16_t V5[] = {46, 37, 29, 49, 33, 25, 26, 20, 29, 22, 32, 32, 18, 29, 23, 22, 20, 22, 21, 20, 23, 30, 25, 22, 19, 19, 26, 68, 29, 20, 30, 52, 29, 12};
constexpr std::uint16_t V6[] = {18, 24, 17, 24, 15, 27, 26, 35, 27, 43, 23, 24, 33, 15, 63, 10, 18, 28, 51, 9, 45, 34, 16, 33};
constexpr std::uint16_t V7[] = {36, 23, 31, 24, 31, 40, 25, 35, 57, 18, 40, 15, 25, 20, 20, 31, 13, 31, 30, 48, 25};
constexpr std::uint16_t V8[] = {22, 23, 18, 22};
constexpr std::uint16_t V9[] = {28, 36, 21, 22, 12, 21, 17, 22, 27, 27, 15, 25, 23, 52, 35, 23, 58, 30, 24, 42, 15, 23, 29, 22, 44, 25, 12, 25, 11, 31, 13};
constexpr std::uint16_t V10[] = {27, 32, 39, 12, 25, 23, 29, 18, 13, 19, 27, 31, 39, 33, 37, 23, 29, 33, 43, 26, 22, 51, 39, 25};
constexpr std::uint16_t V11[] = {53, 46, 28, 34, 18, 38, 51, 66, 28, 29, 43, 33, 34, 31, 34, 34, 24, 46, 21, 43, 29, 53};
constexpr std::uint16_t V12[] = {18, 25, 27, 44, 27, 33, 20, 29, 37, 36, 21, 21, 25, 29, 38, 20, 41, 37, 37, 21, 26, 20, 37, 20, 30};
constexpr std::uint16_t V13[] = {54, 55, 24, 43, 26, 81, 40, 40, 44, 14, 47, 40, 14, 17, 29, 43, 27, 17, 19, 8, 30, 19, 32, 31, 31, 32, 34, 21, 30};
constexpr std::uint16_t V14[] = {17, 18, 17, 22, 14, 42, 22, 18, 31, 19, 23, 16, 22, 15, 19, 14, 19, 34, 11, 37, 20, 12, 21, 27, 28, 23, 9, 27, 36, 27, 21, 33, 25, 33, 27, 23};
constexpr std::uint16_t V15[] = {11, 70, 13, 24, 17, 22, 28, 36, 15, 44};
constexpr std::uint16_t V16[] = {11, 20, 32, 23, 19, 19, 73, 18, 38, 39, 36, 47, 31};
// Ten chapters, the last with 3 verses: the Greek additions to Esther are not counted, so 17010004
// is no verse.
constexpr std::uint16_t V17[] = {22, 23, 15, 17, 14, 14, 10, 17, 32, 3};
constexpr std::uint16_t V18[] = {22, 13, 26, 21, 27, 30, 21, 22, 35, 22, 20, 25, 28, 22, 35, 22, 16, 21, 29, 29, 34, 30, 17, 25, 6, 14, 23, 28, 25, 31, 40, 22, 33, 37, 16, 33, 24, 41, 30, 24, 34, 17};
// The longest table, with 150 entries. Index 118 holds 176, the largest count in the canon, so
// 19119176 is a verse and 19119177 is not. Psalm titles are not counted as verses: Psalm 3 has 8
// here, where Hebrew numbering, which counts the title, reaches 9.
constexpr std::uint16_t V19[] = {6, 12, 8, 8, 12, 10, 17, 9, 20, 18, 7, 8, 6, 7, 5, 11, 15, 50, 14, 9, 13, 31, 6, 10, 22, 12, 14, 9, 11, 12, 24, 11, 22, 22, 28, 12, 40, 22, 13, 17, 13, 11, 5, 26, 17, 11, 9, 14, 20, 23, 19, 9, 6, 7, 23, 13, 11, 11, 17, 12, 8, 12, 11, 10, 13, 20, 7, 35, 36, 5, 24, 20, 28, 23, 10, 12, 20, 72, 13, 19, 16, 8, 18, 12, 13, 17, 7, 18, 52, 17, 16, 15, 5, 23, 11, 13, 12, 9, 9, 5, 8, 28, 22, 35, 45, 48, 43, 13, 31, 7, 10, 10, 9, 8, 18, 19, 2, 29, 176, 7, 8, 9, 4, 8, 5, 6, 5, 6, 8, 8, 3, 18, 3, 3, 21, 26, 9, 8, 24, 13, 10, 7, 12, 15, 21, 10, 20, 14, 9, 6};
constexpr std::uint16_t V20[] = {33, 22, 35, 27, 23, 35, 27, 36, 18, 32, 31, 28, 25, 35, 33, 33, 28, 24, 29, 30, 31, 29, 35, 34, 28, 28, 27, 28, 27, 33, 31};
constexpr std::uint16_t V21[] = {18, 26, 22, 16, 20, 12, 29, 17, 18, 20, 10, 14};
constexpr std::uint16_t V22[] = {17, 17, 11, 16, 16, 13, 13, 14};
constexpr std::uint16_t V23[] = {31, 22, 26, 6, 30, 13, 25, 22, 21, 34, 16, 6, 22, 32, 9, 14, 14, 7, 25, 6, 17, 25, 18, 23, 12, 21, 13, 29, 24, 33, 9, 20, 24, 17, 10, 22, 38, 22, 8, 31, 29, 25, 28, 28, 25, 13, 15, 22, 26, 11, 23, 15, 12, 17, 13, 12, 21, 14, 21, 22, 11, 12, 19, 12, 25, 24};
constexpr std::uint16_t V24[] = {19, 37, 25, 31, 31, 30, 34, 22, 26, 25, 23, 17, 27, 22, 21, 21, 27, 23, 15, 18, 14, 30, 40, 10, 38, 24, 22, 17, 32, 24, 40, 44, 26, 22, 19, 32, 21, 28, 18, 16, 18, 22, 13, 30, 5, 28, 7, 47, 39, 46, 64, 34};
constexpr std::uint16_t V25[] = {22, 22, 66, 22, 22};
constexpr std::uint16_t V26[] = {28, 10, 27, 17, 17, 14, 27, 18, 11, 22, 25, 28, 23, 23, 8, 63, 24, 32, 14, 49, 32, 31, 49, 27, 17, 21, 36, 26, 21, 26, 18, 32, 33, 31, 15, 38, 28, 23, 29, 49, 26, 20, 27, 31, 25, 24, 23, 35};
// Twelve chapters, without the Greek additions, so a lookup of chapter 13 finds nothing.
constexpr std::uint16_t V27[] = {21, 49, 30, 37, 31, 28, 28, 27, 27, 21, 45, 13};
constexpr std::uint16_t V28[] = {11, 23, 5, 19, 15, 11, 16, 14, 17, 15, 12, 14, 16, 9};
// Three chapters, as English Bibles divide Joel; Hebrew editions split the same text into four.
// References numbered the Hebrew way need converting before they become ids.
constexpr std::uint16_t V29[] = {20, 32, 21};
constexpr std::uint16_t V30[] = {15, 16, 15, 13, 27, 14, 17, 14, 15};
// A one-chapter book still uses chapter 1 in its ids: verse 21 is 31001021. The id 31000021 has
// chapter 0 and is rejected.
constexpr std::uint16_t V31[] = {21};
constexpr std::uint16_t V32[] = {17, 10, 10, 11};
constexpr std::uint16_t V33[] = {16, 13, 12, 13, 15, 16, 20};
constexpr std::uint16_t V34[] = {15, 13, 19};
constexpr std::uint16_t V35[] = {17, 20, 19};
constexpr std::uint16_t V36[] = {18, 15, 20};
constexpr std::uint16_t V37[] = {15, 23};
constexpr std::uint16_t V38[] = {21, 13, 10, 14, 11, 15, 14, 23, 17, 12, 17, 14, 9, 21};
// Four chapters in the English division, where Hebrew editions have three and count these last 6
// verses as the end of chapter 3.
constexpr std::uint16_t V39[] = {14, 17, 18, 6};
constexpr std::uint16_t V40[] = {25, 23, 17, 25, 48, 34, 29, 34, 38, 42, 30, 50, 58, 36, 39, 28, 27, 35, 30, 34, 46, 46, 39, 51, 46, 75, 66, 20};
constexpr std::uint16_t V41[] = {45, 28, 35, 41, 43, 56, 37, 38, 50, 52, 33, 44, 37, 72, 47, 20};
constexpr std::uint16_t V42[] = {80, 52, 38, 44, 39, 49, 50, 56, 62, 42, 54, 59, 35, 35, 32, 31, 37, 43, 48, 47, 38, 71, 56, 53};
constexpr std::uint16_t V43[] = {51, 25, 36, 54, 47, 71, 53, 59, 41, 42, 57, 50, 38, 31, 27, 33, 26, 40, 42, 31, 25};
constexpr std::uint16_t V44[] = {26, 47, 26, 37, 42, 15, 60, 40, 43, 48, 30, 25, 52, 28, 41, 40, 34, 28, 41, 38, 40, 30, 35, 27, 27, 32, 44, 31};
constexpr std::uint16_t V45[] = {32, 29, 31, 25, 21, 23, 25, 39, 33, 21, 36, 21, 14, 23, 33, 27};
constexpr std::uint16_t V46[] = {31, 16, 23, 21, 13, 20, 40, 13, 27, 33, 34, 31, 13, 40, 58, 24};
constexpr std::uint16_t V47[] = {24, 17, 18, 18, 21, 18, 16, 24, 15, 18, 33, 21, 14};
constexpr std::uint16_t V48[] = {24, 21, 29, 31, 26, 18};
constexpr std::uint16_t V49[] = {23, 22, 21, 32, 33, 24};
constexpr std::uint16_t V50[] = {30, 30, 21, 23};
constexpr std::uint16_t V51[] = {29, 23, 25, 18};
constexpr std::uint16_t V52[] = {10, 20, 13, 18, 28};
constexpr std::uint16_t V53[] = {12, 17, 18};
constexpr std::uint16_t V54[] = {20, 15, 16, 16, 25, 21};
constexpr std::uint16_t V55[] = {18, 26, 17, 22};
constexpr std::uint16_t V56[] = {16, 15, 15};
constexpr std::uint16_t V57[] = {25};
constexpr std::uint16_t V58[] = {14, 18, 19, 16, 14, 20, 28, 13, 28, 39, 40, 29, 25};
constexpr std::uint16_t V59[] = {27, 26, 18, 17, 20};
constexpr std::uint16_t V60[] = {25, 25, 22, 19, 14};
constexpr std::uint16_t V61[] = {21, 22, 18};
constexpr std::uint16_t V62[] = {10, 29, 24, 21, 21};
constexpr std::uint16_t V63[] = {13};
// Ends at verse 14. Some editions number a verse 15, but 64001015 is not a verse here.
constexpr std::uint16_t V64[] = {14};
constexpr std::uint16_t V65[] = {25};
constexpr std::uint16_t V66[] = {20, 29, 22, 11, 14, 17, 17, 13, 21, 11, 19, 17, 18, 20, 8, 21, 18, 24, 21, 15, 27, 21};

}  // namespace

// Row order is load-bearing: book() picks a row by number minus one and never reads the number
// field, so a moved row would answer for the wrong book. Each row must also name its own V table,
// since nothing checks the pairing. A missing row would still compile and leave a last entry with
// number 0 and no chapters. Psalms is the one book whose ref_name differs from its name, being
// singular for references such as "Psalm 23". All initializers are constant expressions, so the
// table is ready before any dynamic initialization runs.
const std::array<CanonBook, 66> BOOKS = {{
    {1, "Genesis", "Genesis", "gen", "Gen", V1},
    {2, "Exodus", "Exodus", "exo", "Ex", V2},
    {3, "Leviticus", "Leviticus", "lev", "Lev", V3},
    {4, "Numbers", "Numbers", "num", "Num", V4},
    {5, "Deuteronomy", "Deuteronomy", "deu", "Deut", V5},
    {6, "Joshua", "Joshua", "jos", "Josh", V6},
    {7, "Judges", "Judges", "jdg", "Judg", V7},
    {8, "Ruth", "Ruth", "rut", "Ruth", V8},
    {9, "1 Samuel", "1 Samuel", "1sa", "1 Sam", V9},
    {10, "2 Samuel", "2 Samuel", "2sa", "2 Sam", V10},
    {11, "1 Kings", "1 Kings", "1ki", "1 Kgs", V11},
    {12, "2 Kings", "2 Kings", "2ki", "2 Kgs", V12},
    {13, "1 Chronicles", "1 Chronicles", "1ch", "1 Chr", V13},
    {14, "2 Chronicles", "2 Chronicles", "2ch", "2 Chr", V14},
    {15, "Ezra", "Ezra", "ezr", "Ezra", V15},
    {16, "Nehemiah", "Nehemiah", "neh", "Neh", V16},
    {17, "Esther", "Esther", "est", "Est", V17},
    {18, "Job", "Job", "job", "Job", V18},
    {19, "Psalms", "Psalm", "psa", "Ps", V19},
    {20, "Proverbs", "Proverbs", "pro", "Prov", V20},
    {21, "Ecclesiastes", "Ecclesiastes", "ecc", "Eccl", V21},
    {22, "Song of Solomon", "Song of Solomon", "sng", "Song", V22},
    {23, "Isaiah", "Isaiah", "isa", "Isa", V23},
    {24, "Jeremiah", "Jeremiah", "jer", "Jer", V24},
    {25, "Lamentations", "Lamentations", "lam", "Lam", V25},
    {26, "Ezekiel", "Ezekiel", "ezk", "Ezek", V26},
    {27, "Daniel", "Daniel", "dan", "Dan", V27},
    {28, "Hosea", "Hosea", "hos", "Hos", V28},
    {29, "Joel", "Joel", "jol", "Joel", V29},
    {30, "Amos", "Amos", "amo", "Amos", V30},
    {31, "Obadiah", "Obadiah", "oba", "Obad", V31},
    {32, "Jonah", "Jonah", "jon", "Jonah", V32},
    {33, "Micah", "Micah", "mic", "Mic", V33},
    {34, "Nahum", "Nahum", "nam", "Nah", V34},
    {35, "Habakkuk", "Habakkuk", "hab", "Hab", V35},
    {36, "Zephaniah", "Zephaniah", "zep", "Zeph", V36},
    {37, "Haggai", "Haggai", "hag", "Hag", V37},
    {38, "Zechariah", "Zechariah", "zec", "Zech", V38},
    {39, "Malachi", "Malachi", "mal", "Mal", V39},
    {40, "Matthew", "Matthew", "mat", "Matt", V40},
    {41, "Mark", "Mark", "mrk", "Mark", V41},
    {42, "Luke", "Luke", "luk", "Luke", V42},
    {43, "John", "John", "jhn", "John", V43},
    {44, "Acts", "Acts", "act", "Acts", V44},
    {45, "Romans", "Romans", "rom", "Rom", V45},
    {46, "1 Corinthians", "1 Corinthians", "1co", "1 Cor", V46},
    {47, "2 Corinthians", "2 Corinthians", "2co", "2 Cor", V47},
    {48, "Galatians", "Galatians", "gal", "Gal", V48},
    {49, "Ephesians", "Ephesians", "eph", "Eph", V49},
    {50, "Philippians", "Philippians", "php", "Phil", V50},
    {51, "Colossians", "Colossians", "col", "Col", V51},
    {52, "1 Thessalonians", "1 Thessalonians", "1th", "1 Thess", V52},
    {53, "2 Thessalonians", "2 Thessalonians", "2th", "2 Thess", V53},
    {54, "1 Timothy", "1 Timothy", "1ti", "1 Tim", V54},
    {55, "2 Timothy", "2 Timothy", "2ti", "2 Tim", V55},
    {56, "Titus", "Titus", "tit", "Titus", V56},
    {57, "Philemon", "Philemon", "phm", "Phlm", V57},
    {58, "Hebrews", "Hebrews", "heb", "Heb", V58},
    {59, "James", "James", "jas", "Jas", V59},
    {60, "1 Peter", "1 Peter", "1pe", "1 Pet", V60},
    {61, "2 Peter", "2 Peter", "2pe", "2 Pet", V61},
    {62, "1 John", "1 John", "1jn", "1 John", V62},
    {63, "2 John", "2 John", "2jn", "2 John", V63},
    {64, "3 John", "3 John", "3jn", "3 John", V64},
    {65, "Jude", "Jude", "jud", "Jude", V65},
    {66, "Revelation", "Revelation", "rev", "Rev", V66},
}};

// These ids lie inside the chapter counts above: 40017021 is Matthew 17:21, in a chapter counted
// as 27 verses. Being listed here therefore does not make is_verse false, and code that cares must
// ask is_omitted as well. Insert new ids in ascending order and raise the array size here and in
// the header. A size larger than the list would leave zeros at the end, which breaks the order the
// binary search relies on.
const std::array<VerseId, 16> OMITTED = {40017021, 40018011, 40023014, 41007016, 41009044, 41009046, 41011026, 41015028, 42017036, 42023017, 43005004, 44008037, 44015034, 44024007, 44028029, 45016024};

// Returns a pointer into the static table, so it stays valid and the caller must not free it. Null
// means there is no such book.
const CanonBook* book(std::int64_t number) {
  // Has to come before the index below: 0 would become a huge unsigned index after the subtraction
  // and cast.
  if (number < 1 || number > 66) return nullptr;
  return &BOOKS[static_cast<std::size_t>(number - 1)];
}

// An empty result covers both an unknown book and a chapter outside it, without telling them
// apart. For example, (43, 3) gives 36, while (43, 22) gives none because John has 21 chapters.
std::optional<std::uint16_t> verse_count(std::int64_t book_number, std::int64_t chapter) {
  const CanonBook* b = book(book_number);
  // The null test must stay first, as the last comparison reads through b. Chapter 0, used by
  // whole-book ids, is refused here, so the index below cannot fall under zero.
  if (b == nullptr || chapter < 1 || chapter > static_cast<std::int64_t>(b->verses.size())) return std::nullopt;
  return b->verses[static_cast<std::size_t>(chapter - 1)];
}

// Matches whole ids exactly: 40017021 is found, while the chapter id 40017000 is not. An id
// outside the canon simply gives false.
bool is_omitted(VerseId id) { return std::binary_search(OMITTED.begin(), OMITTED.end(), id); }

// Splits the id and checks each part against the tables. 43003016 gives book 43, chapter 3, verse
// 16, and 16 is within the 36 verses, so it is true. 43003037 is past the end, and 43003000 names
// the chapter, so both are false.
bool is_verse(VerseId id) {
  if (id < 0) return false;
  auto count = verse_count(book_part(id), chapter_part(id));
  // count is tested before it is dereferenced, since an unknown book or chapter leaves it empty.
  // The lower bound of 1 is what turns chapter ids away.
  return count && verse_part(id) >= 1 && verse_part(id) <= *count;
}

}  // namespace ostrane::canon
