#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// kelvra-cli run as a user runs it: its exit status and both outputs.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
    // The lines on stderr, without the empty last one.
    QStringList ErrLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

// `inChild` runs in the child before kelvra-cli starts (to take rights away).
inline CliRun RunCli(const QStringList &args, int timeoutMs = 120000, std::function<void()> inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-cli"), args);
    CliRun run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("kelvra-cli did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The whole outcome, for a failed expectation's message.
inline QString Shown(const CliRun &run)
{
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(QString::number(run.exitCode), run.out, run.err);
}
