#pragma once

#include <QString>

// Who may open a serial port's device file, and whether this user is among
// them: what a refusal for lack of permission is explained with.
struct PortAccess
{
    bool known = false;        // the device file exists and could be examined
    QString owner;             // user owning the file (following links)
    QString group;             // group owning the file
    QString mode;              // "rw-rw----": owner, group, others
    bool userInGroup = false;  // the group is one of this process's groups
};

PortAccess DescribePortAccess(const QString &port);
