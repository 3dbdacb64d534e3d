// Config header reading and patching. Input: a define name, a 0x00 byte, then
// the header text. For a plain name, the scan finds what the regex finds; a
// patched value reads back as the first match; nothing is patched without a
// match; ReadConfigHeader takes any text.

#include "FuzzTarget.h"

#include "chipconfig/ConfigHeaderPatterns.h"
#include "chipconfig/FindDefineDigits.h"
#include "chipconfig/PatchDefine.h"
#include "chipconfig/ReadConfigHeader.h"

#include <QByteArray>

#include <boost/regex.hpp>

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype zero = input.indexOf('\0');
    if (zero < 0)
        return 0;
    const QString name = QString::fromUtf8(input.left(zero));
    const QByteArray header = input.mid(zero + 1);
    const QString text = DecodeConfigHeader(header);

    ChipDefinition chip;
    ConfigWord word;
    ConfigItem item;
    item.SaveCfg = name;
    item.CurrentValue = -1;
    word.Items = {item};
    word.Count = 1;
    chip.ConfigWords = {word};
    ReadConfigHeader(text, chip);
    if (!IsUsableSaveCfg(name))
        FUZZ_CHECK(chip.ConfigWords[0].Items[0].CurrentValue == -1);

    if (!IsPlainDefineName(name) || !IsUsableSaveCfg(name))
        return 0;
    // The scan against the regex on the same wide text.
    const std::wstring wide = text.toStdWString();
    const boost::wregex re(OptionPattern(name).toStdWString(), boost::regex::perl);
    boost::wsmatch m;
    bool found = false;
    try {
        found = boost::regex_search(wide, m, re);
    } catch (const std::runtime_error &) {
        return 0; // the library gave up: nothing to compare
    }
    const auto digits = FindDefineDigits(wide, name.toStdWString());
    FUZZ_CHECK(digits.has_value() == found);
    if (found)
        FUZZ_CHECK(std::wstring(*digits) == m.str(0).substr(size_t(m[1].length())));

    // Patching the bytes: nothing without a match, and a match reads back.
    const QByteArray pattern = DefinePatternBytes(OptionPattern(name));
    const qint64 value = qint64(header.size()) * 7919 % 100000;
    const QByteArray patched = PatchDefine(header, pattern, value);
    if (!ContainsDefine(header, pattern)) {
        FUZZ_CHECK(patched == header);
        return 0;
    }
    const boost::regex bytesRe(pattern.constData(), pattern.constData() + pattern.size(), boost::regex::perl);
    boost::cmatch first;
    try {
        FUZZ_CHECK(boost::regex_search(patched.constData(), patched.constData() + patched.size(), first, bytesRe));
    } catch (const std::runtime_error &) {
        return 0;
    }
    const std::string readBack = first.str(0).substr(size_t(first[1].length()));
    FUZZ_CHECK(readBack == std::to_string(value));
    return 0;
}
