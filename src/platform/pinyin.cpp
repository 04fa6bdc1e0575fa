/*
 * Turns Han characters into numbered pinyin through one shared ICU transliterator and lets other
 * text through. Single characters go through a static cache, which the element list fills as it
 * walks a text; whole texts bypass that cache, converting run by run and then dropping digits and
 * blanks. Both the transliterator and the cache are unlocked shared state.
 */
#include "platform/pinyin.h"

#include "platform/text_width.h"

#include <QHash>
#include <memory>
#include <stdexcept>
#include <unicode/translit.h>
#include <unicode/uscript.h>

namespace kiv {
namespace {

icu::Transliterator& numericPinyin()
{
    // Built on the first call and kept; if the lambda throws, the static stays unset and the next
    // call tries again.
    static const std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-NumericPinyin"), UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !made)
            throw std::runtime_error(std::string("ICU pinyin transliterator unavailable: ") + u_errorName(status));
        return made;
    }();
    return *t;
}

bool isHan(char32_t cp)
{
    // Asks for the script property instead of testing code ranges, so Han characters beyond U+FFFF
    // count, while punctuation such as 。 does not.
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(cp), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

QString toQString(const icu::UnicodeString& s)
{
    // Both types hold 16-bit UTF-16 units, so the cast is enough; QString copies them and may
    // outlive `s`.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), s.size());
}

// Tone-number spelling of a run of Han characters, syllables separated by blanks; ü as "v".
QString convertHanRun(const QString& run)
{
    icu::UnicodeString u = toIcu(run);
    numericPinyin().transliterate(u);
    QString out = toQString(u);
    // Tones are already digits here, so only the plain ü is left to replace: "lü4" becomes "lv4".
    out.replace(QChar(0x00FC), QLatin1Char('v'));
    return out;
}

QString fromCodePoint(char32_t cp)
{
    const uint ucs4 = cp;
    return QString::fromUcs4(&ucs4, 1);
}

}  // namespace

QString tonedPinyin(char32_t codePoint)
{
    static QHash<char32_t, QString> cache;
    const auto hit = cache.constFind(codePoint);
    if (hit != cache.constEnd()) return *hit;
    const QString self = fromCodePoint(codePoint);
    const QString result = isHan(codePoint) ? convertHanRun(self).trimmed() : self;
    // An empty conversion is stored as the character itself, so callers get a non-empty sort key.
    cache.insert(codePoint, result.isEmpty() ? self : result);
    return cache.value(codePoint);
}

QStringList tonedPinyinElements(const QString& text)
{
    QStringList out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        int next = i + 1;
        const char32_t cp = codePointAt(text, i, &next);
        out << tonedPinyin(cp);
        i = next;
    }
    return out;
}

QString tonelessPinyin(const QString& text)
{
    QString out;
    out.reserve(text.size() * 4);
    for (int i = 0; i < text.size();) {
        int next = i + 1;
        const char32_t cp = codePointAt(text, i, &next);
        if (!isHan(cp)) {
            out += text.mid(i, next - i);
            i = next;
            continue;
        }
        // The whole Han run at once, so the converter sees words rather than lone characters.
        int end = next;
        // `end` moves only past characters found to be Han, so the one that stops the run is left
        // to the outer loop. For "绿A" the run is 绿, "lv4" adds "lv", and A is copied next.
        while (end < text.size()) {
            int after = end + 1;
            if (!isHan(codePointAt(text, end, &after))) break;
            end = after;
        }
        // A Han run holds no digits or blanks of its own: those in the result are tone
        // digits and syllable separators.
        for (const QChar c : convertHanRun(text.mid(i, end - i)))
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(' ')) out += c;
        i = end;
    }
    return out;
}

}  // namespace kiv
