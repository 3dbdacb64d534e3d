/*
 * Declares flags, options and positional bounds, then Parse walks the arguments once: each name is
 * resolved through the aliases to its spec, and values are gathered per canonical name, with an
 * empty string for every flag occurrence. The declarations must come before Parse, and every error
 * is printed through UsageError.
 */
#include "CliArguments.h"

#include "CliOutput.h"

CliArguments::CliArguments(const QString &command, const QString &help) : m_command(command), m_help(help) {}

CliArguments &CliArguments::Flag(const QString &name)
{
    // Declaring a name again replaces its earlier spec.
    m_specs.insert(name, Spec{false, false});
    return *this;
}

CliArguments &CliArguments::Option(const QString &name, const QString &alias, bool repeatable)
{
    m_specs.insert(name, Spec{true, repeatable});
    // Values are stored under the long name, so IsSet and Value are asked with the long name even
    // when the alias was typed.
    if (!alias.isEmpty())
        m_aliases.insert(alias, name);
    return *this;
}

CliArguments &CliArguments::Positionals(int minimum, int maximum)
{
    m_minPositional = minimum;
    m_maxPositional = maximum;
    return *this;
}

QString CliArguments::Value(const QString &name, const QString &fallback) const
{
    const QStringList values = m_values.value(name);
    // With several values, as for a repeatable option, the last one given wins.
    return values.isEmpty() ? fallback : values.last();
}

int CliArguments::UsageError(const QString &message) const
{
    PrintError(QStringLiteral("kelvra-cli %1: %2\n(see kelvra-cli %1 --help)").arg(m_command, message));
    return CliUsage;
}

CliArguments::Result CliArguments::Parse(const QStringList &args)
{
    // Earlier results are cleared, so Parse can run again on other arguments.
    m_values.clear();
    m_positional.clear();
    bool onlyPositional = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // A lone "-" counts as positional, and after "--" every argument does, even "--help".
        if (onlyPositional || !arg.startsWith(u'-') || arg == u"-") {
            m_positional.append(arg);
            continue;
        }
        if (arg == u"--") {
            onlyPositional = true;
            continue;
        }
        if (arg == u"--help" || arg == u"-h") {
            PrintOut(m_help);
            return HelpShown;
        }
        QString name = arg;
        QString inlineValue;
        bool hasInline = false;
        if (arg.startsWith(u"--")) {
            // Only long options take "=value"; "-o=x" is looked up whole and rejected as unknown.
            const qsizetype eq = arg.indexOf(u'=');
            if (eq > 0) {
                name = arg.left(eq);
                inlineValue = arg.mid(eq + 1);
                hasInline = true;
            }
        }
        name = m_aliases.value(name, name);
        const auto spec = m_specs.constFind(name);
        if (spec == m_specs.constEnd()) {
            UsageError(QStringLiteral("unknown option %1").arg(arg));
            return Bad;
        }
        if (!spec->takesValue) {
            if (hasInline) {
                UsageError(QStringLiteral("%1 takes no value").arg(name));
                return Bad;
            }
            // A flag given twice is accepted and simply recorded twice.
            m_values[name].append(QString());
            continue;
        }
        QString value = inlineValue;
        if (!hasInline) {
            if (i + 1 >= args.size()) {
                UsageError(QStringLiteral("%1 needs a value").arg(name));
                return Bad;
            }
            // The next argument is taken as the value even when it starts with "-", so "--data
            // --json" sets --data to "--json".
            value = args[++i];
        }
        // The duplicate check comes after the value was read, and a repeatable option skips it.
        if (!spec->repeatable && m_values.contains(name)) {
            UsageError(QStringLiteral("%1 given twice").arg(name));
            return Bad;
        }
        m_values[name].append(value);
    }
    // m_maxPositional defaults to 0, so a command that never calls Positionals rejects every
    // positional argument.
    if (m_positional.size() < m_minPositional) {
        UsageError(QStringLiteral("missing argument"));
        return Bad;
    }
    if (m_positional.size() > m_maxPositional) {
        // The message names the first argument past the allowed count.
        UsageError(QStringLiteral("unexpected argument %1").arg(m_positional.at(m_maxPositional)));
        return Bad;
    }
    return Parsed;
}
