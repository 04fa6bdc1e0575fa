/*
 * Checks how amounts are shown and read: formatMoney writes two decimals with comma groups, and
 * AmountLineEdit takes on that form once editing ends. Gaining the focus removes the separators
 * again for typing, and get_value reads either form, giving 0 for text that is no number.
 * set_value writes the display form, or empties the field for a negative value. The last test
 * repeats the main points with German number settings in force.
 */
#include "print_layout/amount_line_edit.h"
#include "print_layout/money_format.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace kiv;

TEST(MoneyFormat, RoundsTheBinaryValueLikePrintf)
{
    struct Case {
        double value;
        const char* text;
    };
    // 0.125 is stored exactly, so the tie goes to the even 0.12; 2.675 is stored slightly below
    // and gives 2.67, 0.005 slightly above and gives 0.01. 999.995 rounds up into a fourth whole
    // digit, so the grouping has to be done on the rounded number.
    const Case cases[] = {
        {0, "0.00"},
        {0.125, "0.12"},
        {0.005, "0.01"},
        {2.675, "2.67"},
        {999.995, "1,000.00"},
        {1234567.891, "1,234,567.89"},
        {-1234.5, "-1,234.50"},
        {100, "100.00"},
        {1000, "1,000.00"},
        {123456, "123,456.00"},
        {-999999.999, "-1,000,000.00"},
        {1e21, "1,000,000,000,000,000,000,000.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatMoney(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(AmountField, StartsEmptyWithItsPlaceholder)
{
    AmountLineEdit edit;
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("不限"));
    EXPECT_EQ(edit.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_NE(qobject_cast<const QDoubleValidator*>(edit.validator()), nullptr);
    EXPECT_EQ(edit.get_value(), 0.0);
}

TEST(AmountField, FormatsWhenEditingFinishes)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"1234.5", "1,234.50"}, {"-1234.5", "-1,234.50"}, {"1e3", "1,000.00"},     {"0.125", "0.12"},
        {"0.005", "0.01"},      {" 12 ", "12.00"},        {"1,234", "1,234.00"},   {"+7", "7.00"},
        {"abc", "abc"},         {"", ""},                 {"1.2.3", "1.2.3"},
    };
    for (const Case& c : cases) {
        AmountLineEdit edit;
        // setText does not ask the validator, so texts that could not be typed, such as 1.2.3,
        // reach the handler too. Those that are no number must stay as they are.
        edit.setText(QString::fromUtf8(c.typed));
        edit._on_editing_finished();
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST(AmountField, EditingFinishedSignalFormats)
{
    AmountLineEdit edit;
    edit.setText(QStringLiteral("1234567.891"));
    Q_EMIT edit.editingFinished();
    EXPECT_EQ(edit.text(), QStringLiteral("1,234,567.89"));
}

TEST(AmountField, TakingTheFocusRemovesTheSeparators)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {{"1,234.50", "1234.50"}, {"", ""}, {"不限", "不限"}, {" 1,000 ", "1000"}};
    for (const Case& c : cases) {
        AmountLineEdit edit;
        edit.setText(QString::fromUtf8(c.before));
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &focusIn);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(edit.placeholderText(), QStringLiteral("不限"));
    }
}

TEST(AmountField, ReadsItsValue)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"1,234.50", 1234.5}, {"", 0}, {"不限", 0}, {"abc", 0}, {" 1e3 ", 1000}, {"-2.5", -2.5}};
    for (const Case& c : cases) {
        AmountLineEdit edit;
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.get_value(), c.value) << c.text;
    }
}

TEST(AmountField, SetValueShowsTheDisplayFormOrEmpties)
{
    AmountLineEdit edit;
    edit.set_value(0);
    EXPECT_EQ(edit.text(), QStringLiteral("0.00"));
    edit.set_value(1234567.891);
    EXPECT_EQ(edit.text(), QStringLiteral("1,234,567.89"));
    // Blanked first, so that the check below proves set_value puts the placeholder back itself.
    edit.setPlaceholderText(QString());
    edit.set_value(-1);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("不限"));
}

namespace {

// Qt's default locale and the C library's number locale set to German (comma decimals,
// point groups) for the life of the object.
class GermanNumbers {
public:
    GermanNumbers() : previous_(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        // Copied at once, because the returned pointer may no longer hold this name after the next
        // setlocale call.
        oldC_ = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) {
                cLocale_ = true;
                break;
            }
    }
    ~GermanNumbers()
    {
        // Both settings hold for the whole process; left in place they would reach the tests that
        // run later.
        std::setlocale(LC_NUMERIC, oldC_.c_str());
        QLocale::setDefault(previous_);
    }
    // False where de_DE is not generated (scripts/setup.sh --test generates it).
    bool cLocale() const { return cLocale_; }

private:
    QLocale previous_;
    std::string oldC_;
    bool cLocale_ = false;
};

}  // namespace

TEST(AmountField, DisplayFormAndReadingDoNotFollowTheLocale)
{
    // Made before the field, so that the field's validator would pick up the German default unless
    // it is given a locale of its own.
    GermanNumbers german;
    // Not fatal: Qt's half below is still checked, but the test as a whole fails.
    if (!german.cLocale()) ADD_FAILURE() << "de_DE.UTF-8 is not generated: the C library's half goes untested";
    EXPECT_EQ(formatMoney(1234.5), "1,234.50");
    EXPECT_EQ(formatMoney(-1234567.891), "-1,234,567.89");

    AmountLineEdit edit;
    edit.setText(QStringLiteral("1234.5"));
    EXPECT_TRUE(edit.hasAcceptableInput());
    emit edit.editingFinished();
    EXPECT_EQ(edit.text(), "1,234.50");
    EXPECT_EQ(edit.get_value(), 1234.5);
    edit.set_value(7.25);
    EXPECT_EQ(edit.text(), "7.25");
}
