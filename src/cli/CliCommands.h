#pragma once

#include <QStringList>
#include <QVector>

// The subcommands of kelvra-cli. Each takes the arguments after its name and
// returns the exit status (CliArguments.h).
int RunChipsCommand(const QStringList &args);
int RunLintCommand(const QStringList &args);
int RunDecodeCommand(const QStringList &args);
int RunStatsCommand(const QStringList &args);
int RunRecordCommand(const QStringList &args);
int RunExportCommand(const QStringList &args);
int RunConvertCommand(const QStringList &args);
int RunKeyTestCommand(const QStringList &args);
int RunRunsCommand(const QStringList &args);
int RunSpectrumCommand(const QStringList &args);

// The Data folder of --data, or the one beside the program.
QString DataFolderArgument(const QString &given);

// "3,8,TK12": channel numbers 0 to 31; false for anything else or an empty list.
bool ParseChannelList(const QString &text, QVector<int> *channels);
