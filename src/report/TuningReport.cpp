/*
 * Builds the tuning report as PDF bytes in memory and hands them to WriteUserFile for saving.
 * TuningReportPdf sets up a QPdfWriter on a QBuffer at 300 dpi on A4 and has ReportPainter draw a
 * cover page, a summary page and one page per key, in that order, with NewPage between them.
 * ReportPainter keeps one QPainter on the writer for its whole life and measures fonts against the
 * writer, so all sizes are device units derived from millimetres through kMm. Each page stacks its
 * blocks downward, because Text and Table return the y just below what they drew. Each page ends
 * with Footer, which also counts the pages. Per-key numbers come from ComputeKeyFigures and are
 * recomputed wherever a page needs them.
 */
#include "TuningReport.h"

#include "TuningReportFacts.h"
#include "keytest/KeyFigures.h"
#include "keytest/SuggestedThreshold.h"
#include "platform/UserFile.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// Writer resolution in dots per inch. Page coordinates, text heights and pen widths are all in
// these device units.
constexpr int kDpi = 300;
// Device units per millimetre, about 11.81 at 300 dpi. Every size in mm is multiplied by it; for
// example, 47 * kMm is about 555 units.
constexpr double kMm = kDpi / 25.4;

// A font that carries Latin and Chinese glyphs as TrueType outlines, so the
// PDF's text maps back to the characters for search and copy.
QFont ReportFont(double points, bool bold = false)
{
    // The family list is tried in order, so the first installed family supplies the glyphs. Sizes
    // are set in points, so text scales with the writer's resolution and not with the screen.
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Used by the cover, summary and key pages so all three show the margin the same way. Callers only
// call it when f.detected is true and show "-" otherwise.
QString FalseDetectionText(const KeyFigures &f)
{
    return MarginWithShareText(f.falseDetectionMargin, f.falseDetectionShare, f.HasShares());
}

// Counterpart of FalseDetectionText for the detection margin, with the same HasShares switch.
QString DetectionText(const KeyFigures &f)
{
    return MarginWithShareText(f.detectionMargin, f.detectionShare, f.HasShares());
}

// One horizontal line across a chart: a level, its label and its dash.
struct Level
{
    // In the chart's data units. A level outside the chart's low to high range is skipped, not
    // clamped.
    double value;
    QString label;
    // Levels differ by dash because the charts are black on white.
    Qt::PenStyle style;
};

// Draws the report pages onto one QPdfWriter. The painter begins on the writer at construction and
// ends when the object is destroyed, so the PDF is only complete after that.
class ReportPainter
{
public:
    // The writer's width and height are its paintable area inside the page margins, so (0, 0) is
    // the top-left corner of the text area.
    explicit ReportPainter(QPdfWriter &writer) : m_writer(writer), m_painter(&writer)
    {
        m_page = QRectF(0, 0, writer.width(), writer.height());
    }

    void CoverPage(const TuningReportFacts &facts);
    void SummaryPage(const TuningReportFacts &facts);
    void KeyPage(const TuningReportFacts &facts, const KeyRecord &key);
    void NewPage() { m_writer.newPage(); }

private:
    // Draws wrapped text and returns the y below it. A width of 0 means up to the page's right
    // edge.
    double Text(double x, double y, const QString &text, const QFont &font, double width = 0,
                Qt::Alignment align = Qt::AlignLeft);
    // low and high set the value range. Samples from shadeFrom up to but not including shadeTo get
    // a grey background, and -1 turns the shading off.
    void Chart(const QRectF &rect, const QString &title, const std::vector<int16_t> &samples,
               const std::vector<Level> &levels, double low, double high, int shadeFrom, int shadeTo,
               const KeyTestPacing &pacing);
    // A table of text cells, `widths` in mm; marked cells grey and bold.
    double Table(double y, const QStringList &headers, const std::vector<double> &widths,
                 const std::vector<QStringList> &rows, const std::vector<std::vector<bool>> &marked);
    // Must be called exactly once per page, since it advances the page number.
    void Footer(const TuningReportFacts &facts);

    QPdfWriter &m_writer;
    QPainter m_painter;
    QRectF m_page;
    // Starts at 0, so the first Footer prints page 1.
    int m_pageNumber = 0;
};

// The cross makes a failure visible without colour.
QString VerdictText(const KeyFigures &f)
{
    return f.Passes() ? QStringLiteral("通过") : QStringLiteral("✗ 不通过");
}

// The rate is rounded to whole frames per second. A rate of zero or less is reported as unknown,
// with the text stating that times assume 100 frames per second.
QString RateText(const KeyTestPacing &pacing)
{
    return pacing.framesPerSecond > 0 ? QStringLiteral("%1 帧/秒").arg(std::lround(pacing.framesPerSecond))
                                      : QStringLiteral("未知（时间按 100 帧/秒计）");
}

// Whitespace-only input counts as empty. Non-empty text is returned untrimmed.
QString OrDash(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

// The column count comes from headers, so widths needs at least that many entries because it is
// indexed unchecked. Missing cells draw blank, missing mark rows or entries draw unmarked, and the
// header row is 1.4 times the body row height.
double ReportPainter::Table(double y, const QStringList &headers, const std::vector<double> &widths,
                            const std::vector<QStringList> &rows, const std::vector<std::vector<bool>> &marked)
{
    const QFont cellFont = ReportFont(7.5);
    const QFont headFont = ReportFont(7.5, true);
    // Body rows are 1.6 line heights tall. Wrapped text does not grow a row.
    const double rowHeight = QFontMetricsF(cellFont, &m_writer).height() * 1.6;
    const auto drawRow = [&](double top, double height, const QStringList &cells, const std::vector<bool> *mark,
                             bool header) {
        double x = 0;
        for (int c = 0; c < headers.size(); ++c) {
            const QRectF cell(x, top, widths[size_t(c)] * kMm, height);
            // Guards against mark vectors that are shorter than the header list.
            const bool m = mark && size_t(c) < mark->size() && (*mark)[size_t(c)];
            if (header || m)
                m_painter.fillRect(cell, header ? QColor(225, 225, 225) : QColor(200, 200, 200));
            m_painter.setPen(QPen(Qt::black, 0.2 * kMm));
            m_painter.drawRect(cell);
            QFont f = header ? headFont : cellFont;
            if (m)
                f.setBold(true);
            m_painter.setFont(f);
            m_painter.drawText(cell.adjusted(0.5 * kMm, 0, -0.5 * kMm, 0), int(Qt::AlignCenter | Qt::TextWordWrap),
                               c < cells.size() ? cells[c] : QString());
            x += widths[size_t(c)] * kMm;
        }
    };
    // The header row is filled light grey and never marked.
    drawRow(y, rowHeight * 1.4, headers, nullptr, true);
    y += rowHeight * 1.4;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Rows without an entry in marked pass null, so none of their cells is highlighted.
        drawRow(y, rowHeight, rows[r], r < marked.size() ? &marked[r] : nullptr, false);
        y += rowHeight;
    }
    return y;
}

// First page: the project fields, a results table with one row per key, a pass count and a legend,
// then the footer.
void ReportPainter::CoverPage(const TuningReportFacts &facts)
{
    double y = Text(0, 0, QStringLiteral("按键调试报告"), ReportFont(20, true));
    y += 4 * kMm;
    const TuningReportProject &p = facts.project;
    // Blank project fields show "-" through OrDash. The measured facts are printed as given.
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("项目"), OrDash(p.project)},
        {QStringLiteral("电路板"), OrDash(p.board)},
        {QStringLiteral("客户"), OrDash(p.customer)},
        {QStringLiteral("测试人员"), OrDash(p.operatorName)},
        {QStringLiteral("固件版本"), OrDash(p.firmware)},
        {QStringLiteral("芯片（型号 / 封装）"), OrDash(p.chip)},
        {QStringLiteral("测试时间"), facts.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("端口 / 数据文件"), facts.source},
        {QStringLiteral("芯片标识"), facts.chipId},
        {QStringLiteral("帧率"), RateText(facts.pacing)},
        {QStringLiteral("阈值建议百分比"), PercentText(facts.percent)},
    };
    const QFont body = ReportFont(10);
    for (const auto &[name, value] : fields) {
        Text(0, y, name, ReportFont(10, true), 45 * kMm);
        // The name goes in a 45 mm column at the same y, the value from 47 mm onward. y advances
        // by the value's wrapped height plus 0.8 mm.
        y = Text(47 * kMm, y, value, body, m_page.width() - 47 * kMm) + 0.8 * kMm;
    }
    Text(0, y, QStringLiteral("备注"), ReportFont(10, true), 45 * kMm);
    y = Text(47 * kMm, y, OrDash(p.notes), body, m_page.width() - 47 * kMm);
    y += 6 * kMm;

    y = Text(0, y, QStringLiteral("结果一览"), ReportFont(12, true)) + 1.5 * kMm;
    const QStringList headers = {QStringLiteral("按键"),     QStringLiteral("触摸变化值"), QStringLiteral("建议阈值"),
                                 QStringLiteral("信噪比"),   QStringLiteral("误触发余量"), QStringLiteral("检测余量"),
                                 QStringLiteral("最差串扰"), QStringLiteral("结论")};
    // These add up to 180 mm, the width left between the 15 mm side margins on A4's 210 mm.
    const std::vector<double> widths = {24, 20, 18, 16, 26, 26, 28, 22}; // mm, 180 in all
    std::vector<QStringList> rows;
    std::vector<std::vector<bool>> marked;
    for (const KeyRecord &key : facts.keys) {
        // Recomputed per key with the report's percentage, so the table follows facts.percent and
        // not any value stored in the record.
        const KeyFigures f = ComputeKeyFigures(key, facts.percent);
        rows.push_back({QStringLiteral("Key%1 (TK%2)").arg(QString::number(key.key), QString::number(key.channel)),
                        f.detected ? QString::number(key.touchChange) : QStringLiteral("未检测到"),
                        f.detected ? QString::number(f.suggested) : QStringLiteral("-"),
                        f.detected ? RatioText(f.snrTenths) : QStringLiteral("-"),
                        f.detected ? FalseDetectionText(f) : QStringLiteral("-"),
                        f.detected ? DetectionText(f) : QStringLiteral("-"),
                        f.detected ? CrossTalkText(f) : QStringLiteral("-"), VerdictText(f)});
        // Matches the eight headers one for one. The key column is never marked, and the value
        // columns are only marked when the key was detected, so "-" cells stay plain.
        marked.push_back({false, !f.detected, f.detected && f.suggested < facts.minimumThreshold, f.SnrTooLow(),
                          f.detected && f.falseDetectionMargin < 0, f.detected && f.detectionMargin < 0,
                          f.CrossTalkTooHigh(), !f.Passes()});
    }
    y = Table(y, headers, widths, rows, marked);
    if (facts.keys.empty())
        y = Text(0, y + 1 * kMm, QStringLiteral("没有测试完成的按键。"), body);
    y += 3 * kMm;
    // A second pass over the keys only to count passes, using the same figures as the table.
    int passed = 0;
    for (const KeyRecord &key : facts.keys)
        passed += ComputeKeyFigures(key, facts.percent).Passes() ? 1 : 0;
    // The untested count is only appended when there are untested keys. For example, 3 keys, 2
    // passing and 1 untested give "3 个按键中 2 个通过，1 个未测试。".
    y = Text(0, y,
             QStringLiteral("%1 个按键中 %2 个通过%3。")
                 .arg(QString::number(facts.keys.size()), QString::number(passed),
                      facts.untested.isEmpty() ? QString()
                                               : QStringLiteral("，%1 个未测试").arg(facts.untested.size())),
             ReportFont(10, true));
    y += 2 * kMm;
    Text(0, y,
         QStringLiteral("测试节奏：%1。结论“通过”：信噪比 ≥ 5 且两项余量均大于 0；灰底粗体为不合格的数值。"
                        "各项的定义与每个按键的曲线见后页。")
             .arg(KeyTestPacingText(facts.pacing)),
         ReportFont(8));
    Footer(facts);
}

// Measures and draws with the same rectangle and flags, so the returned height matches what was
// drawn. Fonts are measured against the writer, so heights are in device units.
double ReportPainter::Text(double x, double y, const QString &text, const QFont &font, double width,
                           Qt::Alignment align)
{
    m_painter.setFont(font);
    const QFontMetricsF metrics(font, &m_writer);
    // With no width given, the text runs from x to the page's right edge.
    const double w = width > 0 ? width : m_page.width() - x;
    // The box is 20 lines tall. Only the measured height, not the box, decides the next y.
    const QRectF box(x, y, w, metrics.height() * 20);
    const QRectF used = m_painter.boundingRect(box, int(align | Qt::AlignTop | Qt::TextWordWrap), text);
    m_painter.drawText(box, int(align | Qt::AlignTop | Qt::TextWordWrap), text);
    return y + used.height();
}

// Both footer texts share one line at the bottom of the paintable area.
void ReportPainter::Footer(const TuningReportFacts &facts)
{
    ++m_pageNumber;
    const QFont small = ReportFont(7);
    // One line height above the bottom, so the footer sits inside the bottom margin edge.
    const double y = m_page.bottom() - QFontMetricsF(small, &m_writer).height();
    Text(0, y, QStringLiteral("按键调试报告 · %1").arg(facts.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), small);
    // Uses the full page width with right alignment, so the page number lands at the right end of
    // the same line as the title.
    Text(0, y, QStringLiteral("第 %1 页").arg(m_pageNumber), small, m_page.width(), Qt::AlignRight);
}

// Second page: the test settings, then a 13-column table of every key's raw and derived values,
// the untested channels, and the formulas behind the columns.
void ReportPainter::SummaryPage(const TuningReportFacts &facts)
{
    double y = Text(0, 0, QStringLiteral("按键调试报告"), ReportFont(18, true));
    y += 3 * kMm;

    const QFont body = ReportFont(9);
    // Shows the file and the percentage it was written with, or "-" when nothing was written back.
    const QString written =
        facts.writtenBackTo.isEmpty()
            ? QStringLiteral("-")
            : QStringLiteral("%1（%2）").arg(facts.writtenBackTo, PercentText(facts.writtenBackPercent));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("测试时间"), facts.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("端口 / 数据文件"), facts.source},
        {QStringLiteral("测试起点"),
         facts.startSample < 0 ? QStringLiteral("-") : QStringLiteral("第 %1 个样本").arg(facts.startSample)},
        {QStringLiteral("波特率"), facts.baud},
        {QStringLiteral("帧类型"), facts.frameType},
        {QStringLiteral("帧率"), RateText(facts.pacing)},
        {QStringLiteral("芯片标识"), facts.chipId},
        {QStringLiteral("阈值建议百分比"), PercentText(facts.percent)},
        {QStringLiteral("最小阈值"), QString::number(facts.minimumThreshold)},
        {QStringLiteral("写回的配置文件"), written},
    };
    for (const auto &[name, value] : rows) {
        Text(0, y, name, ReportFont(9, true), 40 * kMm);
        y = Text(42 * kMm, y, value, body, m_page.width() - 42 * kMm);
    }
    y += 4 * kMm;

    // One row per key.
    const QString headers[] = {
        QStringLiteral("键值"),       QStringLiteral("通道号"),     QStringLiteral("触摸变化值"),
        QStringLiteral("噪声最大值"), QStringLiteral("噪声最小值"), QStringLiteral("噪声峰峰值"),
        QStringLiteral("信噪比"),     QStringLiteral("触摸建议值"), QStringLiteral("写入阈值"),
        QStringLiteral("误触发余量"), QStringLiteral("检测余量"),   QStringLiteral("最差串扰"),
        QStringLiteral("结论")};
    // Also 180 mm in total. The wide margin and cross-talk columns hold a value plus its share.
    const double widths[] = {10, 11, 13, 13, 13, 13, 11, 13, 12, 19, 19, 19, 14}; // mm, 180 in all
    // 13, derived from headers. The cells and marked arrays use the same size, so drawRow can
    // index all three unchecked.
    constexpr int kColumns = int(std::size(headers));
    const QFont cellFont = ReportFont(7);
    const QFont headFont = ReportFont(7, true);
    const double rowHeight = QFontMetricsF(cellFont, &m_writer).height() * 1.6;
    // Taller than the body rows so that headings can wrap onto two lines.
    const double headHeight = rowHeight * 1.9;

    // Like Table, but on fixed-size arrays and with the font passed in, so the header row can use
    // the bold font.
    const auto drawRow = [&](double top, double height, const QString *cells, const bool *marked,
                             const QFont &font, bool header) {
        double x = 0;
        for (int c = 0; c < kColumns; ++c) {
            const QRectF cell(x, top, widths[c] * kMm, height);
            if (header || marked[c])
                m_painter.fillRect(cell, header ? QColor(225, 225, 225) : QColor(200, 200, 200));
            m_painter.setPen(QPen(Qt::black, 0.2 * kMm));
            m_painter.drawRect(cell);
            QFont f = font;
            if (!header && marked[c])
                f.setBold(true);
            m_painter.setFont(f);
            m_painter.drawText(cell.adjusted(0.5 * kMm, 0, -0.5 * kMm, 0),
                               int(Qt::AlignCenter | Qt::TextWordWrap), cells[c]);
            x += widths[c] * kMm;
        }
    };
    // All false, so the header row only gets its header fill.
    const bool none[kColumns] = {};
    drawRow(y, headHeight, headers, none, headFont, true);
    y += headHeight;
    for (const KeyRecord &key : facts.keys) {
        const KeyFigures f = ComputeKeyFigures(key, facts.percent);
        // The written threshold column is filled only when a config was written and the key has a
        // touch change to scale.
        const bool writtenBack = !facts.writtenBackTo.isEmpty() && f.detected;
        const QString cells[kColumns] = {
            QStringLiteral("Key%1").arg(key.key),
            QStringLiteral("TK%1").arg(key.channel),
            f.detected ? QString::number(key.touchChange) : QStringLiteral("未检测到"),
            QString::number(key.noiseMax),
            QString::number(key.noiseMin),
            QString::number(f.noisePeakToPeak),
            f.detected ? RatioText(f.snrTenths) : QStringLiteral("-"),
            f.detected ? QString::number(f.suggested) : QStringLiteral("-"),
            writtenBack ? QString::number(SuggestedThreshold(key.touchChange, facts.writtenBackPercent))
                        : QStringLiteral("-"),
            f.detected ? FalseDetectionText(f) : QStringLiteral("-"),
            f.detected ? DetectionText(f) : QStringLiteral("-"),
            f.detected ? CrossTalkText(f) : QStringLiteral("-"),
            f.Passes() ? QStringLiteral("通过") : QStringLiteral("✗ 不通过"),
        };
        // Follows the headers one for one. The raw noise values and the written threshold are
        // never marked.
        const bool marked[kColumns] = {false,
                                       false,
                                       !f.detected,
                                       false,
                                       false,
                                       false,
                                       f.SnrTooLow(),
                                       f.detected && f.suggested < facts.minimumThreshold,
                                       false,
                                       f.detected && f.falseDetectionMargin < 0,
                                       f.detected && f.detectionMargin < 0,
                                       f.CrossTalkTooHigh(),
                                       !f.Passes()};
        drawRow(y, rowHeight, cells, marked, cellFont, false);
        y += rowHeight;
    }
    if (facts.keys.empty())
        y = Text(0, y + 1 * kMm, QStringLiteral("没有测试完成的按键。"), body);
    y += 3 * kMm;
    // Channels are joined with the Chinese enumeration comma, e.g. "TK3、TK7".
    if (!facts.untested.isEmpty()) {
        QStringList names;
        for (int channel : facts.untested)
            names << QStringLiteral("TK%1").arg(channel);
        y = Text(0, y, QStringLiteral("未测试的按键（数据不足）：%1").arg(names.join(QStringLiteral("、"))),
                 ReportFont(9, true));
        y += 2 * kMm;
    }
    const QFont note = ReportFont(8);
    // These notes state the formulas the margin, cross-talk and ratio columns are read by.
    y = Text(0, y, QStringLiteral("误触发余量 = 触摸建议值 − 噪声最大值；检测余量 = 三次按压平均值中最小者 − 触摸建议值；"
                                  "括号内为占触摸建议值的比例。"),
             note);
    y = Text(0, y, QStringLiteral("串扰 = 按压期间其他受测通道的最大差值 ÷ 该键的触摸变化值，50% 起视为过大。"), note);
    y = Text(0, y, QStringLiteral("信噪比 = 触摸变化值 ÷ 噪声峰峰值。结论“通过”：信噪比 ≥ 5 且两项余量均大于 0。"
                                  "灰底粗体为不合格的数值。"),
             note);
    Footer(facts);
}

// Lays out a title, then a plot with value labels on its left, time labels below it, level lines,
// and the samples as one path.
void ReportPainter::Chart(const QRectF &rect, const QString &title, const std::vector<int16_t> &samples,
                          const std::vector<Level> &levels, double low, double high, int shadeFrom, int shadeTo,
                          const KeyTestPacing &pacing)
{
    const QFont small = ReportFont(7);
    // The title's height is the text's bottom minus the chart's top, and it pushes the plot down.
    const double titleHeight = Text(rect.left(), rect.top(), title, ReportFont(8, true), rect.width()) - rect.top();
    const double labelWidth = 12 * kMm;
    // Leaves 12 mm on the left for value labels and 6 mm below the plot for the time labels.
    const QRectF plot(rect.left() + labelWidth, rect.top() + titleHeight + 1 * kMm, rect.width() - labelWidth,
                      rect.height() - titleHeight - 6 * kMm);
    // Keeps the value range nonzero so that yOf never divides by zero.
    if (high <= low)
        high = low + 1;
    // At least 2, so xOf's divisor n - 1 is never zero. A single sample sits at the left edge.
    const int n = std::max<int>(int(samples.size()), 2);
    // Maps sample index 0 to n-1 across the plot. For example, with 101 samples, index 50 lands at
    // the middle.
    const auto xOf = [&](double i) { return plot.left() + plot.width() * i / (n - 1); };
    // Maps low to the plot's bottom and high to its top. For example, with low -10 and high 90,
    // the value 40 lands halfway up.
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * (v - low) / (high - low); };

    // The grey band ends at sample shadeTo - 1, the last sample it covers.
    if (shadeFrom >= 0 && shadeTo > shadeFrom)
        m_painter.fillRect(QRectF(QPointF(xOf(shadeFrom), plot.top()), QPointF(xOf(shadeTo - 1), plot.bottom())),
                           QColor(230, 230, 230));
    m_painter.setPen(QPen(Qt::black, 0.25 * kMm));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(plot);

    // The value axis: its ends and 0.
    m_painter.setFont(small);
    const QFontMetricsF metrics(small, &m_writer);
    // Labels the bottom, the top and 0 when 0 lies in range. A line across the plot is only drawn
    // at 0 when 0 lies above the bottom edge.
    for (double v : {low, high, 0.0}) {
        if (v < low || v > high)
            continue;
        const double y = yOf(v);
        m_painter.drawText(QRectF(rect.left(), y - metrics.height() / 2, labelWidth - 1 * kMm, metrics.height()),
                           int(Qt::AlignRight | Qt::AlignVCenter), QString::number(std::lround(v)));
        if (v == 0.0 && low < 0)
            m_painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // The time axis: samples and seconds at its ends, a tick at each round time between.
    const double rate = pacing.TimeRate();
    const double seconds = double(samples.size()) / rate;
    const QString leftText = QStringLiteral("0（0 秒）");
    const QString rightText = QStringLiteral("%1 个样本（%2）").arg(QString::number(samples.size()), SecondsText(seconds));
    const QRectF labels(plot.left(), plot.bottom() + 0.5 * kMm, plot.width(), metrics.height());
    m_painter.drawText(labels, int(Qt::AlignLeft | Qt::AlignTop), leftText);
    m_painter.drawText(labels, int(Qt::AlignRight | Qt::AlignTop), rightText);
    if (samples.size() > 1) {
        // The time from the first sample to the last.
        const double span = double(samples.size() - 1) / rate;
        // Steps through the candidates while the span holds more than 5 steps. For example, a 3 s
        // span goes 0.1→0.2→0.25→0.5→1.0 and stops at 1.0, giving ticks at 1 s and 2 s. Long spans
        // stop at 10 s.
        double step = 0.1;
        for (double s : {0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0})
            if (span / step > 5)
                step = s;
        // Labels only where they clear the ends' texts and each other.
        double free = plot.left() + metrics.horizontalAdvance(leftText) + 1 * kMm;
        const double end = plot.right() - metrics.horizontalAdvance(rightText) - 1 * kMm;
        // Every tick mark is drawn. Only its label can be dropped when it would overlap.
        for (double t = step; t < span; t += step) {
            // Seconds times rate gives a sample index, which xOf places on the axis.
            const double x = xOf(t * rate);
            m_painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() - 1 * kMm));
            // Three significant digits, e.g. "0.25 s".
            const QString tick = QStringLiteral("%1 s").arg(t, 0, 'g', 3);
            const double half = metrics.horizontalAdvance(tick) / 2 + 0.5 * kMm;
            if (x - half < free || x + half > end)
                continue;
            m_painter.drawText(QRectF(x - half, labels.top(), 2 * half, metrics.height()), int(Qt::AlignCenter), tick);
            // Moves free past this label plus 1 mm so the next label keeps a gap.
            free = x + half + 1 * kMm;
        }
    }

    // Level lines and their white-backed labels at the right end are drawn before the trace, which
    // is painted on top of them.
    for (const Level &level : levels) {
        if (level.value < low || level.value > high)
            continue;
        const double y = yOf(level.value);
        m_painter.setPen(QPen(Qt::black, 0.3 * kMm, level.style));
        m_painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        m_painter.setPen(Qt::black);
        const double w = metrics.horizontalAdvance(level.label) + 1 * kMm;
        const QRectF box(plot.right() - w - 1 * kMm, y - metrics.height(), w, metrics.height());
        m_painter.fillRect(box, Qt::white);
        m_painter.drawText(box, int(Qt::AlignCenter), level.label);
    }

    // An empty chart still shows its frame, axes and levels, with a message in place of a trace.
    if (samples.empty()) {
        m_painter.drawText(plot, int(Qt::AlignCenter), QStringLiteral("未检测到按压"));
        return;
    }
    QPainterPath path;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Clamping keeps values outside the range on the plot's edge instead of drawing outside
        // the frame.
        const QPointF p(xOf(double(i)), yOf(std::clamp<double>(samples[i], low, high)));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    m_painter.setPen(QPen(Qt::black, 0.35 * kMm));
    m_painter.drawPath(path);
}

// One page per key: its figures, a noise chart, three press charts on one shared scale, a legend,
// and its cross-talk channels, worst first.
void ReportPainter::KeyPage(const TuningReportFacts &facts, const KeyRecord &key)
{
    const KeyFigures f = ComputeKeyFigures(key, facts.percent);
    double y = Text(0, 0, QStringLiteral("Key%1（TK%2）").arg(QString::number(key.key), QString::number(key.channel)), ReportFont(16, true));
    y += 1 * kMm;
    const QFont body = ReportFont(9);
    QStringList line;
    line << (f.detected ? QStringLiteral("触摸变化值 %1").arg(key.touchChange) : QStringLiteral("触摸变化值 未检测到"));
    line << QStringLiteral("触摸建议值 %1").arg(f.detected ? QString::number(f.suggested) : QStringLiteral("-"));
    // A negative preset means no preset threshold is known.
    line << QStringLiteral("当前预设阈值 %1").arg(key.preset < 0 ? QStringLiteral("-") : QString::number(key.preset));
    line << QStringLiteral("噪声 %1 … %2（峰峰值 %3）").arg(QString::number(key.noiseMin), QString::number(key.noiseMax), QString::number(f.noisePeakToPeak));
    line << QStringLiteral("信噪比 %1").arg(f.detected ? RatioText(f.snrTenths) : QStringLiteral("-"));
    y = Text(0, y, line.join(QStringLiteral("   ")), body);
    if (f.detected)
        y = Text(0, y,
                 QStringLiteral("误触发余量 %1   检测余量 %2   结论 %3")
                     .arg(FalseDetectionText(f), DetectionText(f),
                          f.Passes() ? QStringLiteral("通过") : QStringLiteral("✗ 不通过")),
                 body);
    y += 3 * kMm;

    const double chartHeight = 62 * kMm;
    const double suggested = f.suggested;
    // Shared by the noise chart and all three press charts, so the thresholds appear on each.
    std::vector<Level> thresholdLevels;
    if (f.detected)
        thresholdLevels.push_back({suggested, QStringLiteral("建议阈值 %1").arg(f.suggested), Qt::DashLine});
    if (key.preset >= 0)
        thresholdLevels.push_back({double(key.preset), QStringLiteral("预设阈值 %1").arg(key.preset), Qt::DotLine});

    // Noise, on a scale that also shows the threshold it must stay under.
    {
        // The range always includes 0 and every threshold. For example, noise -3 to 5 with a
        // suggestion of 40 gives pad max(2, 4.3) = 4.3 and a range of -7.3 to 44.3.
        double low = std::min<double>(key.noiseMin, 0);
        double high = std::max<double>(key.noiseMax, 0);
        for (const Level &l : thresholdLevels)
            high = std::max(high, l.value);
        const double pad = std::max(2.0, (high - low) * 0.1);
        Chart(QRectF(0, y, m_page.width(), chartHeight),
              QStringLiteral("噪声（%1 个样本，%2，未触摸）").arg(QString::number(key.noise.size()), SecondsText(double(key.noise.size()) / facts.pacing.TimeRate())), key.noise, thresholdLevels,
              low - pad, high + pad, -1, -1, facts.pacing);
        y += chartHeight + 3 * kMm;
    }

    // The three presses side by side, on one scale.
    double high = std::max<double>(key.touchChange, 1);
    double low = 0;
    for (const KeyPressTrace &p : key.presses)
        for (int16_t v : p.samples) {
            high = std::max<double>(high, v);
            low = std::min<double>(low, v);
        }
    for (const Level &l : thresholdLevels)
        high = std::max(high, l.value);
    // Always positive, because high is at least 1 and low is at most 0.
    const double pad = (high - low) * 0.08;
    const double gap = 4 * kMm;
    // Three equal charts with two gaps fill the page width.
    const double width = (m_page.width() - 2 * gap) / 3;
    for (int a = 0; a < KeyRecord::kAttempts; ++a) {
        const KeyPressTrace &p = key.presses[a];
        std::vector<Level> levels = thresholdLevels;
        // A mean of 0 counts as a press not detected: no mean line, a "not detected" title and no
        // shading.
        if (p.mean != 0)
            levels.push_back({double(p.mean), QStringLiteral("平均 %1").arg(p.mean), Qt::DashDotLine});
        const QString title = p.mean != 0 ? QStringLiteral("第 %1 次按压：平均 %2").arg(QString::number(a + 1), QString::number(p.mean))
                                          : QStringLiteral("第 %1 次按压：未检测到").arg(a + 1);
        Chart(QRectF(a * (width + gap), y, width, chartHeight), title, p.samples, levels, low - pad, high + pad,
              p.mean != 0 ? p.streakStart : -1, p.mean != 0 ? p.streakStart + p.streakLength : -1, facts.pacing);
    }
    y += chartHeight + 1 * kMm;
    y = Text(0, y,
             QStringLiteral("实线：差值；虚线：建议阈值；点线：预设阈值；点划线：该次按压 %1 个样本（%2）的平均值；"
                            "灰底：计入平均值的样本。横轴：样本数与秒（%3）。")
                 .arg(QString::number(facts.pacing.pressStreak), SecondsText(facts.pacing.Seconds(facts.pacing.pressStreak)),
                      RateText(facts.pacing)),
             ReportFont(7));
    y += 3 * kMm;

    // Cross-talk: every other tested channel, the worst first.
    y = Text(0, y, QStringLiteral("串扰（按压期间其他通道的最大差值 ÷ 触摸变化值）"), ReportFont(9, true));
    // Without a detected press there is no touch change to divide by, so no shares are listed.
    if (!f.detected || key.neighbours.empty()) {
        Text(0, y, f.detected ? QStringLiteral("没有其他受测通道。") : QStringLiteral("未检测到按压，无法计算。"), body);
    } else {
        std::vector<KeyNeighbour> sorted = key.neighbours;
        // Ordered by largest difference, descending. The stable sort keeps the original order
        // among equal values.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const KeyNeighbour &a, const KeyNeighbour &b) { return a.largest > b.largest; });
        QStringList items;
        for (const KeyNeighbour &n : sorted) {
            // For example, a largest difference of 30 against a touch change of 120 gives 0.25.
            const double share = double(n.largest) / key.touchChange;
            items << QStringLiteral("TK%1 %2%3")
                         .arg(QString::number(n.channel), ShareText(share),
                              share >= KeyFigures::kCrossTalkLimit ? QStringLiteral(" ✗") : QString());
        }
        Text(0, y, items.join(QStringLiteral("   ")), body);
    }
    Footer(facts);
}

} // namespace

// Frame types 0 to 3 override any identifier. Otherwise the hex part is lowercase and padded to 4
// digits, e.g. 255 → "0x00ff (255)".
QString ReportChipIdText(int32_t frameType, int32_t chipId)
{
    if (frameType >= 0 && frameType <= 3)
        return QStringLiteral("设备未提供");
    if (chipId < 0)
        return QStringLiteral("-");
    return QStringLiteral("0x%1 (%2)").arg(QString::number(chipId, 16).rightJustified(4, u'0'), QString::number(chipId));
}

// Values outside 1 to 100, including the 0 that stands for none, print as "-".
QString PercentText(int percent)
{
    return percent >= 1 && percent <= 100 ? QStringLiteral("%1%").arg(percent) : QStringLiteral("-");
}

// The writer and painter live in an inner block. Their destruction ends painting and finishes the
// PDF before the buffer is read.
QByteArray TuningReportPdf(const TuningReportFacts &facts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("按键调试报告"));
        writer.setCreator(QStringLiteral("Kelvra"));
        writer.setResolution(kDpi);
        // Margins are 15 mm at the left, top and right and 12 mm at the bottom, which gives the
        // 180 mm width the tables are sized for.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 12),
                                         QPageLayout::Millimeter));
        ReportPainter painter(writer);
        painter.CoverPage(facts);
        // NewPage comes before each page after the first, so no blank page trails the report.
        painter.NewPage();
        painter.SummaryPage(facts);
        for (const KeyRecord &key : facts.keys) {
            painter.NewPage();
            painter.KeyPage(facts, key);
        }
    }
    return buffer.data();
}

// The whole PDF is built in memory before anything is written to path.
bool WriteTuningReport(const QString &path, const TuningReportFacts &facts, QString *reason)
{
    return WriteUserFile(path, TuningReportPdf(facts), reason);
}
