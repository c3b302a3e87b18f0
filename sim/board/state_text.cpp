/*
 * Turns a board's saved state into text and back, one item a line between a header line and an end
 * line. The table kLineRows pairs the reader and the writer of each kind of line. Reading splits
 * the text into lines and words, hands each line to the row its first word names, gathers the
 * values in a Reading and last checks what only the whole file can show. A reader reports a bad
 * line by throwing Wrong; ReadLines adds the line number and ReadStateText turns it into the
 * result's problem text. Writing ends by reading its own text back, so a reader and its writer
 * must change together.
 */
#include "board/state_text.h"

#include "board/ranges.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace velmsim {
namespace {

constexpr std::string_view kHeader = "velmsim-state 2";
constexpr std::string_view kEnd = "end";
constexpr std::string_view kBankNames[] = {"hwm", "ec"};  // by Bank0

// What is wrong with a line; thrown by the readers, given its line number
// by ReadStateText.
struct Wrong {
    std::string what;
};

// Does not return, so the code after a failed check can rely on it: the reg reader uses its row
// pointer without a second test.
[[noreturn]] void wrong(std::string what)
{
    throw Wrong{std::move(what)};
}

using Words = std::vector<std::string_view>;

// The words are views into the line, so the file's text must outlive them. A carriage return
// counts as a blank, which lets files with CRLF line ends read the same. An empty or blank line
// gives no words.
Words WordsOf(std::string_view line)
{
    Words words;
    size_t start = 0;
    while ((start = line.find_first_not_of(" \t\r", start)) != std::string_view::npos) {
        // For the last word find_first_of gives npos, which min turns into the end of the line.
        const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

// A word as a message can show it: quoted, cut short, odd bytes as \xNN.
std::string Shown(std::string_view word)
{
    std::string text = "\"";
    // Unsigned, so that a byte above 0x7F is formatted as two hex digits and not as a
    // sign-extended int, which the five characters of escaped could not hold.
    for (unsigned char c : word.substr(0, 40)) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        text += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(escaped);
    }
    return text + (word.size() > 40 ? "...\"" : "\"");
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal digits without a leading zero (the format is decimal, never octal).
uint64_t Decimal(std::string_view word, uint64_t max, const std::string& what)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
        wrong(what + " must be a decimal whole number, not " + Shown(word));
    if (word.size() > 1 && word[0] == '0') wrong(what + " " + Shown(word) + " has a leading zero");
    uint64_t value = 0;
    for (char c : word) {
        // Tested before the digit is added, so value never passes max or wraps. With max 255, "25"
        // may take a 5 (250 / 10 = 25) but not a 6 (249 / 10 = 24). The second test is for a max
        // below the digit, where the subtraction wraps: with max 1 and digit 5 only 0 * 10 + 5 > 1
        // refuses it.
        if (value > (max - unsigned(c - '0')) / 10 || value * 10 + unsigned(c - '0') > max)
            wrong(what + " " + std::string(word.substr(0, 40)) + " is beyond " + std::to_string(max));
        value = value * 10 + unsigned(c - '0');
    }
    return value;
}

// 0x and one to sixteen hex digits.
uint64_t Hex(std::string_view word, uint64_t max, const std::string& what)
{
    // The min keeps substr from throwing out_of_range on a word shorter than two characters; such
    // a word then fails the prefix test.
    const std::string_view digits = word.substr(std::min<size_t>(2, word.size()));
    if (word.substr(0, 2) != "0x" || digits.empty() || digits.size() > 16 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        wrong(what + " must be 0x and hex digits, not " + Shown(word));
    uint64_t value = 0;
    // The result needs no check: the word is known to hold one to sixteen hex digits, which fit 64
    // bits. Leading zeros are allowed here, unlike in Decimal, since the board's hash is written
    // padded to sixteen digits.
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (value > max)
        wrong(what + " " + std::string(word) + " is beyond 0x" + [&] {
            char text[20];
            std::snprintf(text, sizeof text, "%llx", (unsigned long long)max);
            return std::string(text);
        }());
    return value;
}

std::string RealText(double value)
{
    char text[64];
    // Without a format or precision, to_chars gives the shortest text that reads back as exactly
    // the same double, whatever the locale, so saving and loading does not make a value drift.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// -?digits(.digits)?([eE][+-]?digits)?: no inf, nan or hex; finite and in range.
double Real(std::string_view word, double min, double max, const std::string& what)
{
    // The comparison gives 1 when there is a minus sign to step over, otherwise 0.
    size_t at = word.substr(0, 1) == "-";
    auto digits = [&] {
        const size_t first = at;
        while (at < word.size() && IsDigit(word[at])) ++at;
        return at > first;
    };
    bool wellFormed = digits();
    // Steps over the point, then asks for at least one digit: "1.5" passes, "1." does not, and
    // ".5" has already failed for want of a digit in front.
    if (wellFormed && at < word.size() && word[at] == '.') wellFormed = (++at, digits());
    if (wellFormed && at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
        wellFormed = digits();
    }
    double value = 0;
    // The form is checked first because from_chars alone would also take "inf" and "nan", and
    // would stop quietly at trailing characters. A well-formed number too large for a double, such
    // as 1e999, fails by its error code.
    if (!wellFormed || at != word.size() ||
        std::from_chars(word.data(), word.data() + word.size(), value).ec != std::errc() || !std::isfinite(value))
        wrong(what + " must be a finite decimal, not " + Shown(word));
    if (!(value >= min && value <= max))
        wrong(what + " " + std::string(word) + " is outside " + RealText(min) + " to " + RealText(max));
    return value;
}

// The count includes the key itself. w must not be empty, which ReadLines sees to by skipping
// blank lines.
void ExpectWords(const Words& w, size_t count, const char* form)
{
    if (w.size() != count) wrong(std::string("a line of ") + std::string(w[0]) + " is \"" + form + "\"");
}

// The lines written so far.
class Lines {
public:
    template <class... Args>
    void Line(const char* format, Args... args)
    {
        char piece[160];
        // A line longer than 159 characters is cut to fit, not written past the buffer.
        std::snprintf(piece, sizeof piece, format, args...);
        text_ += piece;
        text_ += '\n';
    }
    void Add(std::string_view line)
    {
        text_ += line;
        text_ += '\n';
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// What a file read so far gave, beyond the board itself.
struct Reading {
    BoardFile file;
    // One flag for each fan and temperature row of the profile, so that a row given twice and a
    // row left out can both be told.
    std::vector<bool> fanSeen, temperatureSeen;
    // Where the ticks line stood, kept because its value can only be judged once clock-ms is known
    // too.
    unsigned ticksLine = 0;
};

// One board row per line: fan ROW RPM, temperature ROW CELSIUS.
void ReadBoardRow(const Words& w, std::vector<double>& values, std::vector<bool>& seen, const ValueRange& range)
{
    // The vectors already have the profile's size, so rows may come in any order; ReadLines looks
    // for the ones left out when all lines are read.
    const std::string key(w[0]);
    ExpectWords(w, 3, (key + " ROW VALUE").c_str());
    const uint64_t row = Decimal(w[1], values.size() - 1, key + " row");
    if (seen[row]) wrong(key + " row " + std::to_string(row) + " appears twice");
    seen[row] = true;
    values[row] = Real(w[2], range.low, range.high, key + " " + std::to_string(row));
}

struct RegisterLimits {
    SpaceId space;
    uint32_t maxA, maxB;
    uint64_t maxValue;
};

// Indexed by SpaceId, so the rows must stand in the enum's order, which is not the order of
// Spaces(). The largest A for pci works out as 0xFF << 8 | 31 << 3 | 7 = 0xFFFF.
constexpr RegisterLimits kRegisterLimits[] = {
    {SpaceId::Io, 0xFFFF, 0, 0xFF},
    {SpaceId::IndexIo, 0xFFFF, 0xFF, 0xFF},
    {SpaceId::Mem, 0xFFFFFFFF, 0, 0xFF},
    {SpaceId::Pci, PciFunction(0xFF, 31, 7), kPciConfigSize - 1, 0xFF},
    {SpaceId::Msr, 0xFFFFFFFF, 0, UINT64_MAX},
    {SpaceId::Cpuid, 0xFFFFFFFF, 3, 0xFFFFFFFF},
    {SpaceId::Sio, 0xFF, 0xFF, 0xFF},
    {SpaceId::Hwm, kHwmBanks - 1, 0xFF, 0xFF},
    {SpaceId::Ec, kEcBanks - 1, 0xFF, 0xFF},
};

// A kind of line: its first word, whether it comes exactly once, and how
// it is read and written.
struct LineRow {
    std::string_view key;
    // ReadLines refuses both a second such line and a missing one. Of the others, fan and
    // temperature keep count by row, while held and reg lines may be absent or many.
    bool once;
    void (*read)(const Words& w, Reading& r, unsigned lineNumber);
    void (*write)(const BoardFile& f, Lines& out);
};

// A single line of one decimal number.
template <uint64_t BoardFile::*Field, uint64_t Max>
void ReadNumber(const Words& w, Reading& r, unsigned)
{
    const std::string key(w[0]);
    ExpectWords(w, 2, (key + " N").c_str());
    r.file.*Field = Decimal(w[1], Max, key);
}

// The order here is the order the lines are written in; a file may give them in another. No reader
// may therefore count on a line before its own, and a check across two lines belongs at the end of
// ReadLines.
const LineRow kLineRows[] = {
    {"generation", true, ReadNumber<&BoardFile::generation, kMaxStateNumber>,
     [](const BoardFile& f, Lines& out) { out.Line("generation %llu", (unsigned long long)f.generation); }},
    {"seed", true,
     [](const Words& w, Reading& r, unsigned) {
         ExpectWords(w, 2, "seed N");
         r.file.board.seed = uint32_t(Decimal(w[1], UINT32_MAX, "seed"));
     },
     [](const BoardFile& f, Lines& out) { out.Line("seed %lu", (unsigned long)f.board.seed); }},
    {"board", true,
     [](const Words& w, Reading& r, unsigned) {
         ExpectWords(w, 3, "board NAME HASH");
         const StateBoard& profile = r.file.profile;
         // The name is compared first, so a file of another board is reported as such even if its
         // hash is malformed. The hash catches a profile that kept its name but changed its
         // content.
         if (w[1] != profile.name || Hex(w[2], UINT64_MAX, "the board's hash") != profile.hash)
             wrong("saved with the board profile \"" + std::string(w[1]) + "\", which is not this process's (\"" +
                   profile.name + "\" or another version of it)");
     },
     [](const BoardFile& f, Lines& out) {
         out.Line("board %s 0x%016llx", f.profile.name.c_str(), (unsigned long long)f.profile.hash);
     }},
    {"clock-ms", true, ReadNumber<&BoardFile::clockMs, kEndOfBoardTimeMs>,
     [](const BoardFile& f, Lines& out) { out.Line("clock-ms %llu", (unsigned long long)f.clockMs); }},
    {"saved-at", true, ReadNumber<&BoardFile::savedAtMs, kMaxStateNumber>,
     [](const BoardFile& f, Lines& out) { out.Line("saved-at %llu", (unsigned long long)f.savedAtMs); }},
    {"ticks", true,
     [](const Words& w, Reading& r, unsigned lineNumber) {
         ExpectWords(w, 2, "ticks N");
         r.file.board.ticks = Decimal(w[1], kMaxStateNumber, "ticks");
         r.ticksLine = lineNumber;
     },
     [](const BoardFile& f, Lines& out) { out.Line("ticks %llu", (unsigned long long)f.board.ticks); }},
    {"fan", false,
     [](const Words& w, Reading& r, unsigned) { ReadBoardRow(w, r.file.board.fanRpm, r.fanSeen, kRpmRange); },
     [](const BoardFile& f, Lines& out) {
         for (size_t row = 0; row < f.board.fanRpm.size(); ++row)
             out.Line("fan %u %s", unsigned(row), RealText(f.board.fanRpm[row]).c_str());
     }},
    {"temperature", false,
     [](const Words& w, Reading& r, unsigned) {
         ReadBoardRow(w, r.file.board.celsius, r.temperatureSeen, kCelsiusRange);
     },
     [](const BoardFile& f, Lines& out) {
         for (size_t row = 0; row < f.board.celsius.size(); ++row)
             out.Line("temperature %u %s", unsigned(row), RealText(f.board.celsius[row]).c_str());
     }},
    {"held", false,
     [](const Words& w, Reading& r, unsigned) {
         ExpectWords(w, 3, "held hwm|ec INDEX");
         const uint8_t index = uint8_t(Hex(w[2], 0xFF, "the held index"));
         // The position in kBankNames is the bank's number, as in the writer below.
         for (size_t bank = 0; bank < std::size(kBankNames); ++bank)
             if (w[1] == kBankNames[bank]) return void(r.file.board.held.insert(HeldKey(Bank0(bank), index)));
         wrong("a held register is in hwm or ec, not " + Shown(w[1]));
     },
     [](const BoardFile& f, Lines& out) {
         // A key holds the bank in bit 8 and the index in the low byte: 0x12E is written as "held
         // ec 0x2e".
         for (uint16_t key : f.board.held)
             out.Line("held %.*s 0x%x", int(kBankNames[(key >> 8) & 1].size()), kBankNames[(key >> 8) & 1].data(),
                      unsigned(key & 0xFF));
     }},
    {"reg", false,
     [](const Words& w, Reading& r, unsigned) {
         ExpectWords(w, 5, "reg SPACE A B VALUE");
         const SpaceRow* row = FindSpace(w[1]);
         if (!row) wrong("no register space is called " + Shown(w[1]));
         // Each space has its own bounds, so the casts below lose nothing: no maxA or maxB is
         // wider than 32 bits.
         const RegisterLimits& limits = kRegisterLimits[unsigned(row->space)];
         const std::string name(row->name);
         // A braced list is evaluated from left to right, so the first bad word is the one
         // reported. Two lines for one register are both kept, in file order, which is the order
         // ModelOf pokes them in.
         r.file.registers.push_back({row->space, uint32_t(Hex(w[2], limits.maxA, "the A of " + name)),
                                     uint32_t(Hex(w[3], limits.maxB, "the B of " + name)),
                                     Hex(w[4], limits.maxValue, "the value of " + name)});
     },
     [](const BoardFile& f, Lines& out) {
         for (const SavedRegister& r : f.registers)
             out.Line("reg %.*s 0x%lx 0x%lx 0x%llx", int(NameOf(r.space).size()), NameOf(r.space).data(),
                      (unsigned long)r.a, (unsigned long)r.b, (unsigned long long)r.value);
     }},
};

// Catches a space added to the end of the enum without its limits; it compares the count only, so
// the order must be kept by hand.
static_assert(std::size(kRegisterLimits) == unsigned(SpaceId::Ec) + 1);

// The lines after the header into r, up to the end line when the file is
// whole; a file cut short is found wanting after its last line is read.
void ReadLines(const std::vector<std::string_view>& lines, bool whole, Reading& r)
{
    std::vector<unsigned> seen(std::size(kLineRows), 0);
    for (size_t i = 1; i + (whole ? 1 : 0) < lines.size(); ++i) {
        const Words w = WordsOf(lines[i]);
        if (w.empty()) continue;
        const unsigned lineNumber = unsigned(i + 1);
        try {
            const LineRow* row = nullptr;
            for (const LineRow& candidate : kLineRows)
                if (w[0] == candidate.key) row = &candidate;
            if (!row) wrong(w[0] == kEnd ? "the end line comes before the end" : "no line starts with " + Shown(w[0]));
            // Only rows marked once are counted, as the test stops short for the others; the check
            // for missing lines below reads the same counts.
            if (row->once && seen[size_t(row - kLineRows)]++) wrong("a second " + std::string(row->key) + " line");
            row->read(w, r, lineNumber);
        } catch (const Wrong& error) {
            // Thrown anew with the line number in front, so the readers need not know where they
            // are. The checks after the loop concern the whole file and get no such prefix.
            wrong("line " + std::to_string(lineNumber) + ": " + error.what);
        }
    }
    if (!whole) wrong("the file ends before its end line: it was cut short");
    for (size_t i = 0; i < std::size(kLineRows); ++i)
        if (kLineRows[i].once && !seen[i]) wrong("the " + std::string(kLineRows[i].key) + " line is missing");
    for (const auto& [key, values] : {std::pair("fan", &r.fanSeen), std::pair("temperature", &r.temperatureSeen)})
        for (size_t row = 0; row < values->size(); ++row)
            if (!(*values)[row]) wrong(std::string(key) + " row " + std::to_string(row) + " is missing");
    // Waits until here because ticks and clock-ms may come in either order. The division drops a
    // tick still under way, so only full ticks of board time are allowed.
    if (r.file.board.ticks > r.file.clockMs / kBoardTickMs)
        wrong("line " + std::to_string(r.ticksLine) + ": ticks " + std::to_string(r.file.board.ticks) +
              " is beyond the board time (clock-ms / " + std::to_string(kBoardTickMs) + ")");
}

}  // namespace

// Gives either a file or a problem: the board read so far is dropped on the first error, and file
// is filled only when every check has passed. Only Wrong is caught; bad_alloc goes on to the
// caller, and SharedState::Load handles it.
StateRead ReadStateText(std::string_view text, const StateBoard& profile)
{
    StateRead result;
    if (text.empty()) {
        result.problem = "the file is empty";
        return result;
    }
    std::vector<std::string_view> lines;
    // A closing newline makes no extra empty line: "a\nb\n" gives two lines, as does "a\nb". Text
    // that is not empty gives at least one, so lines[0] below exists.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const size_t nul = text.find('\0');
    try {
        // Comes before the NUL check, so a file of another kind is called that and not a damaged
        // state. Comparing words lets extra blanks and a carriage return pass.
        if (WordsOf(lines[0]) != WordsOf(kHeader))
            wrong("not a simulated board's state (its first line is not \"" + std::string(kHeader) + "\")");
        if (nul != std::string_view::npos)
            wrong("line " + std::to_string(std::count(text.begin(), text.begin() + nul, '\n') + 1) +
                  " holds a NUL character");
        while (lines.size() > 1 && WordsOf(lines.back()).empty()) lines.pop_back();
        // The end line counts only with its newline, so a file cut anywhere before that last byte
        // is not whole. Blank lines after it were dropped above.
        const bool whole = text.back() == '\n' && lines.size() > 1 && WordsOf(lines.back()) == Words{kEnd};
        Reading r;
        r.file.profile = profile;
        // Sizes the rows before any line is read. The zeros are placeholders and never reach a
        // caller, since a row no line gave is an error.
        r.file.board.fanRpm.assign(profile.fans, 0);
        r.file.board.celsius.assign(profile.temperatures, 0);
        r.fanSeen.assign(profile.fans, false);
        r.temperatureSeen.assign(profile.temperatures, false);
        ReadLines(lines, whole, r);
        result.file = std::move(r.file);
    } catch (const Wrong& error) {
        result.problem = error.what;
    }
    return result;
}

StateText WriteStateText(const BoardFile& file)
{
    Lines out;
    out.Add(kHeader);
    for (const LineRow& row : kLineRows) row.write(file, out);
    out.Add(kEnd);
    StateText written{out.Take(), {}};
    // Read back under the same profile and rules as a later load, so a state that could not be
    // loaded is refused before it replaces a good file. A fan speed outside kRpmRange or a NaN,
    // for example, is caught here.
    const StateRead check = ReadStateText(written.text, file.profile);
    // The text is emptied with the problem set, so a caller cannot save a text that failed.
    if (!check.problem.empty()) written = {{}, "the board would not read back: " + check.problem};
    return written;
}

}  // namespace velmsim
