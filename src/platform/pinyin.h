#pragma once
// Chinese-to-pinyin conversion on ICU's transliterators. Only Han characters are converted;
// every other character stays itself. ICU transliterators are not thread-safe: call these
// from the GUI thread only.
#include <QString>
#include <QStringList>

namespace kiv {

// The pinyin of one character taken alone, with its tone digit ("zhong1"; "lv4", ü written
// "v"; the neutral tone without a digit); a character without a reading comes back as itself.
// Cached per character, so a large sort costs one conversion per distinct character.
QString tonedPinyin(char32_t codePoint);

// One element per character (a surrogate pair is one character): tonedPinyin of each.
QStringList tonedPinyinElements(const QString& text);

// The toneless pinyin of a whole text, syllables joined without separator ("lv" for 绿);
// runs without a reading are left unchanged.
QString tonelessPinyin(const QString& text);

}  // namespace kiv
