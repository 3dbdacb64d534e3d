#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Exit status of every subcommand.
enum CliExit : int {
    CliOk = 0,       // done, nothing wrong
    CliProblems = 1, // the command ran and found problems (or could not finish)
    CliUsage = 2,    // the command line itself is wrong
};

// The arguments of one subcommand: --name flags, --name VALUE (or
// --name=VALUE) options, some repeatable, short aliases such as -o, and
// positional arguments. --help (-h) prints the subcommand's help.
class CliArguments
{
public:
    CliArguments(const QString &command, const QString &help);

    CliArguments &Flag(const QString &name);
    CliArguments &Option(const QString &name, const QString &alias = QString(), bool repeatable = false);
    CliArguments &Positionals(int minimum, int maximum);

    enum Result { Parsed, HelpShown, Bad };
    // On HelpShown the help went to stdout; on Bad a one-line message and a
    // pointer to --help went to stderr.
    Result Parse(const QStringList &args);
    // The exit status for a result other than Parsed.
    static int ExitFor(Result result) { return result == HelpShown ? CliOk : CliUsage; }

    bool IsSet(const QString &name) const { return m_values.contains(name); }
    QString Value(const QString &name, const QString &fallback = QString()) const;
    QStringList Values(const QString &name) const { return m_values.value(name); }
    const QStringList &Positional() const { return m_positional; }

    // Reports a bad value of an option the way Parse reports its own errors;
    // returns CliUsage.
    int UsageError(const QString &message) const;

private:
    struct Spec
    {
        bool takesValue = false;
        bool repeatable = false;
    };

    QString m_command;
    QString m_help;
    QHash<QString, Spec> m_specs;
    QHash<QString, QString> m_aliases;
    int m_minPositional = 0;
    int m_maxPositional = 0;
    QHash<QString, QStringList> m_values;
    QStringList m_positional;
};
