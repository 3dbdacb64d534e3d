/*
 * Appends each set through DataFileWriter and turns only the first failure of a run of failures
 * into a message. RecordingTargetRefusal checks a chosen path before recording starts.
 */
#include "DataFileRecorder.h"

#include "model/SampleSet.h"

#include "platform/UserFile.h"

#include <QDir>
#include <QFileInfo>

QString DataFileRecorder::Record(const QString &path, const SampleSet &set)
{
    QString reason;
    if (m_writer.Append(path, set, &reason)) {
        m_failing = false;
        return QString();
    }
    // Already reported: stay quiet until a successful append clears m_failing.
    if (m_failing)
        return QString();
    m_failing = true;
    return QStringLiteral("无法记录数据到文件 %1：\n%2\n这部分数据没有记录，文件中只保留完整的行；之后的数据会继续尝试写入。")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString RecordingTargetRefusal(const QString &path)
{
    const QFileInfo info(path);
    // Nothing at the path, not even a dangling link, means a new file that needs no further
    // checks.
    if (!info.exists() && !info.isSymLink())
        return QString();
    return UserFileRefusal(path);
}
