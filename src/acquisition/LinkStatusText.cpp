/*
 * Builds the status-line and error texts of the debugging page from link counters and port facts.
 * RatesBetween turns two counter snapshots into per-second rates, which LiveLinkText formats
 * together with the snapshot's running totals. PortPermissionText chooses its advice from a
 * PortAccess filled by DescribePortAccess, and SerialPortGroup calls that function itself. Every
 * function only builds strings and keeps no state.
 */
#include "LinkStatusText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

QString ClockTime(int64_t ms)
{
    // fromMSecsSinceEpoch yields local time, so the clock reading is the user's wall clock.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

QString Count(uint64_t n)
{
    // The fixed C locale keeps the digits the same whatever the user's locale settings are.
    return QLocale::c().toString(qulonglong(n)); // 12,345: readable at a glance
}

QString Totals(const LinkHealth::Snapshot &s)
{
    return QStringLiteral("好帧 %1 · 校验错 %2 · 跳过 %3 字节")
        .arg(Count(s.goodFrames), Count(s.badChecksumFrames), Count(s.skippedBytes));
}

} // namespace

LinkRates RatesBetween(const LinkHealth::Snapshot &before, const LinkHealth::Snapshot &now, int64_t elapsedMs)
{
    // A zero or negative interval gives both rates as 0 instead of dividing by zero.
    if (elapsedMs <= 0)
        return {};
    const double seconds = double(elapsedMs) / 1000.0;
    // A counter that went down between snapshots counts as no change, so rates never go negative.
    // For example, 100 frames before, 250 frames now and 500 ms apart give 150 / 0.5 = 300 frames
    // per second.
    const auto delta = [](uint64_t a, uint64_t b) { return b >= a ? double(b - a) : 0.0; };
    return {delta(before.goodFrames, now.goodFrames) / seconds,
            delta(before.receivedBytes, now.receivedBytes) / seconds};
}

QString ConnectingText(const QString &port, int attempt, int attempts)
{
    return QStringLiteral("正在连接 %1：第 %2 次，共 %3 次").arg(port, QString::number(attempt), QString::number(attempts));
}

QString ProgrammingAdapterText(int powerChoice)
{
    return QStringLiteral("正在设置调试器供电（%1）…")
        .arg(powerChoice == 0 ? QStringLiteral("3.3V") : QStringLiteral("5.0V"));
}

QString LiveLinkText(const LinkHealth::Snapshot &now, const LinkRates &rates, const QString &recordingFile)
{
    // Adding 0.5 before truncating rounds to the nearest whole number, so 12.5 becomes 13. The
    // rates are never negative, so the conversion to unsigned is sound.
    QString text = QStringLiteral("每秒 %1 帧 · %2 字节/秒 · %3")
                       .arg(Count(uint64_t(rates.framesPerSecond + 0.5)),
                            Count(uint64_t(rates.bytesPerSecond + 0.5)), Totals(now));
    if (!recordingFile.isEmpty())
        text += QStringLiteral(" · 录制到 %1").arg(QFileInfo(recordingFile).fileName());
    // The reconnection part appears only once the port has come back at least once.
    if (now.returns > 0)
        text += QStringLiteral(" · 重连 %1 次 · %2 断开，%3 恢复")
                    .arg(Count(now.returns), ClockTime(now.lastLostAtMs), ClockTime(now.backAtMs));
    return text;
}

QString LostLinkText(const QString &port, int64_t lostAtMs)
{
    return QStringLiteral("设备已断开：%1 自 %2 起不可用，插回后自动继续").arg(port, ClockTime(lostAtMs));
}

QString StoppedLinkText(const LinkHealth::Snapshot &last)
{
    return QStringLiteral("调试已停止 · %1").arg(Totals(last));
}

QString ReplayProgressText(uint64_t frames, int percent)
{
    return QStringLiteral("回放中 · %1 帧 · %2 %").arg(QString::number(frames), QString::number(percent));
}

QString ReplaySummaryText(uint64_t frames, uint64_t misfitLines)
{
    return QStringLiteral("回放结束 · %1 帧 · %2 行字段不全").arg(Count(frames), Count(misfitLines));
}

QString PortPermissionText(const QString &port, const PortAccess &access)
{
    if (!access.known)
        return QStringLiteral("无权打开 %1：请把当前用户加入串口所属的组（通常是 dialout：sudo usermod -aG dialout $USER），重新登录后再试")
            .arg(port);
    const QString who = QStringLiteral("无权打开 %1（属主 %2，组 %3，权限 %4）：")
                            .arg(port, access.owner, access.group, access.mode);
    // mid(3, 2) is the group's read and write letters. For "rw-------" it is "--", so only the
    // owner can open the port. A root group is treated the same way, because joining root is not
    // advised.
    if (access.mode.mid(3, 2) != QLatin1String("rw") || access.group == QLatin1String("root"))
        return who + QStringLiteral("只有属主能打开它，请为它安装 udev 规则（见 README）后重新插入");
    // The user already belongs to the group, so only the current login session lacks it.
    if (access.userInGroup)
        return who + QStringLiteral("当前用户已在 %1 组中，但本次登录还未生效：请重新登录后再试").arg(access.group);
    return who + QStringLiteral("当前用户不在 %1 组中：请执行 sudo usermod -aG %1 $USER，重新登录后再试").arg(access.group);
}

QString SilentPortText(const QString &port)
{
    return QStringLiteral("已打开 %1，但没有收到数据：请检查接线、供电和波特率").arg(port);
}

QString AdapterPermissionText()
{
    return QStringLiteral("找到调试器，但无权写入：请安装 tools/70-kelvra-adapter.rules（见 README），重新插入调试器后再试");
}

QString SerialPortGroup(const QString &port)
{
    const PortAccess access = DescribePortAccess(port);
    // Falls back to dialout when the file could not be examined or belongs to root, matching the
    // advice PortPermissionText gives in those cases.
    return !access.known || access.group == QLatin1String("root") ? QStringLiteral("dialout") : access.group;
}
