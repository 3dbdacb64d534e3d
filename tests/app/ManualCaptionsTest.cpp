// Every caption and message the manual quotes is one the program shows: each
// text in double quotes in the manual's source must be a text of the program
// (a string in its sources, with any %1-style field standing for any value),
// or the start of one.

#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The texts of the program: every string literal in src/, split at line ends,
// with mnemonics ("(&F)", "&") taken out as the user never sees them.
QStringList ProgramTexts()
{
    QStringList texts;
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QDirIterator files(QStringLiteral(KELVRA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = QString::fromUtf8(ReadFile(files.next()));
        for (const QRegularExpressionMatch &m : literal.globalMatch(source)) {
            QString text = m.captured(1);
            text.replace(QRegularExpression(QStringLiteral(R"(\(&\w\))")), QString());
            text.remove(u'&');
            for (const QString &line : text.split(QStringLiteral("\\n"), Qt::SkipEmptyParts))
                texts.append(line);
        }
    }
    return texts;
}

bool Shown(const QString &quoted, const QStringList &texts)
{
    for (const QString &text : texts) {
        if (text.startsWith(quoted))
            return true;
        if (!text.contains(u'%'))
            continue;
        QStringList parts;
        for (const QString &part : text.split(QRegularExpression(QStringLiteral(R"(%\d)"))))
            parts.append(QRegularExpression::escape(part));
        const QString pattern = parts.join(QStringLiteral(".+"));
        if (QRegularExpression(QStringLiteral("^") + pattern).match(quoted).hasMatch())
            return true;
    }
    return false;
}

} // namespace

TEST(Manual, QuotesOnlyTextsTheProgramShows)
{
    QString manual = QString::fromUtf8(ReadFile(QStringLiteral(KELVRA_SOURCE_DIR "/docs/manual.html")));
    ASSERT_FALSE(manual.isEmpty());
    manual.remove(QRegularExpression(QStringLiteral("<[^>]*>"))); // quotes inside tags are attributes
    const QStringList texts = ProgramTexts();
    ASSERT_GT(texts.size(), 200);
    int quoted = 0;
    static const QRegularExpression quote(QStringLiteral(R"re("([^"\n]+)")re"));
    for (const QRegularExpressionMatch &m : quote.globalMatch(manual)) {
        ++quoted;
        EXPECT_TRUE(Shown(m.captured(1), texts)) << "the manual quotes \"" << m.captured(1).toStdString()
                                                 << "\", which the program does not show";
    }
    EXPECT_GT(quoted, 50);
}
