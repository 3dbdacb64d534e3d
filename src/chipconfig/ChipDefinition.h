#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>

// One value of a list option.
struct ConfigChoice
{
    QString Name;
    double Value = 0;

    bool operator==(const ConfigChoice &) const = default;
};

// One touch-library option.
struct ConfigItem
{
    QString Name;
    uint8_t BitStart = 0;
    uint8_t BitEnd = 0;
    uint8_t ItemType = 0; // 0 list, 1 numeric, other: label only
    double ItemMin = 0;
    double ItemMax = 0;
    QVector<ConfigChoice> Choices;
    double CurrentValue = 0; // from the config header
    double ExportValue = 0;  // taken from the page when exporting
    QString SaveCfg;         // name of the define that holds the value
    uint8_t TipTopUse = 0;
    QString TipTopName;      // help lines separated by "|"
    uint8_t modefylevel = 0; // 1: change with care

    bool operator==(const ConfigItem &) const = default;
};

// One configuration word: its options in file order.
struct ConfigWord
{
    uint8_t Count = 0;
    QVector<ConfigItem> Items;

    bool operator==(const ConfigWord &) const = default;
};

// One package variant with the label of every pin, pin 1 first.
struct PackageType
{
    QString ItemName;
    uint8_t ItemType = 0; // 0 two rows, 1 four sides
    QStringList Pins;

    bool operator==(const PackageType &) const = default;
};

constexpr int kChannelCount = 32;

// A chip of the catalogue. Records are values: copy, change, write back whole.
struct ChipDefinition
{
    int32_t ChipID = 0;
    uint8_t HaveC = 0;
    int32_t VidType = 0;
    int32_t Threshold_Min = 0;
    int32_t Threshold_Max = 0;
    int32_t DifferCompValue = 0;
    uint8_t HaveMulLib = 0;
    uint8_t HaveM0 = 0;
    uint8_t HaveM1 = 0;
    std::array<uint8_t, kChannelCount> ChannelAvailable{};
    std::array<uint8_t, kChannelCount> ChannelEnabled{};
    std::array<int32_t, kChannelCount> ChannelThreshold{};
    QVector<ConfigWord> ConfigWords;
    QVector<PackageType> PackageTypes;

    bool operator==(const ChipDefinition &) const = default;
};
