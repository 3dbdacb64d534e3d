#include "CWaveDlg.h"

#include "CSetMinMaxDlg.h"
#include "ChartsPdf.h"
#include "CSetMinMaxSplitDlg.h"
#include "ChannelColour.h"
#include "ColorRefToQColor.h"
#include "IsOnScreen.h"
#include "ShownKeys.h"
#include "ThresholdLines.h"
#include "VisibleDataExport.h"
#include "WaveChartTools.h"
#include "WaveCursorPair.h"
#include "WaveTimeAxis.h"
#include "WaveLegend.h"
#include "WavePlot.h"
#include "WaveLayout.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/UserFile.h"
#include "platform/UserFileMessage.h"
#include "model/SampleSet.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <utility>

CWaveDlg::CWaveDlg(QWidget *parent)
    : CDialogEx(IDD, 8, parent, true)
{
    resize(MapDialogRect(0, 0, 316, 182).size());

    // One left margin for all charts, so that their X axes line up.
    QCPMarginGroup *leftMargins = nullptr;
    for (int i = 0; i < kWaveChartCount; ++i) {
        auto *chart = new WavePlot(this);
        chart->SetPaintCpuHandler([this](double seconds) { m_pacer.AddDrawCpu(seconds); });
        if (!leftMargins)
            leftMargins = new QCPMarginGroup(chart);
        chart->axisRect()->setMarginGroup(QCP::msLeft, leftMargins);
        auto *note = new QCPItemText(chart);
        note->setText(QStringLiteral("双击恢复自动滚动"));
        note->position->setType(QCPItemPosition::ptAxisRectRatio);
        note->position->setCoords(1, 0);
        note->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
        note->setPadding(QMargins(4, 2, 4, 2));
        note->setColor(QColor(0x60, 0x60, 0x60));
        note->setBrush(QColor(255, 255, 224, 230));
        note->setClipToAxisRect(true);
        note->setLayer(WaveLayer::kOverLayer); // above the series
        note->setVisible(false);
        m_followNote[i] = note;
        SetControlId(chart, IDC_CHART);
        chart->setBackground(Qt::white);
        // The series are drawn by a layer of our own that keeps its picture.
        m_layers[i] = new WaveLayer(chart);
        chart->SetWaveLayer(m_layers[i]);
        for (QCPAxis *axis : {chart->xAxis, chart->yAxis}) {
            axis->setLabelColor(Qt::black);
            axis->setTickLabelColor(Qt::black);
        }
        chart->xAxis->setNumberFormat(QStringLiteral("f"));
        chart->xAxis->setNumberPrecision(0);
        m_ranges[i] = LoadAxisRange(i);
        // A stored pair whose minimum is above its maximum is shown as the same span.
        const ShownAxisSpan span = AxisSpanToShow(m_ranges[i]);
        chart->yAxis->setRange(span.lower, span.upper);
        chart->setGeometry(rect()); // never empty: a chart replots on every resize
        // Horizontal zoom and pan; the view redraws the new span from its store.
        chart->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        chart->axisRect()->setRangeDrag(Qt::Horizontal);
        chart->axisRect()->setRangeZoom(Qt::Horizontal);
        // The chart hands a right click on to the view's menu itself: it takes
        // every mouse press, so no context menu request would reach the view.
        chart->setContextMenuPolicy(Qt::PreventContextMenu);
        connect(chart, &QCustomPlot::mouseRelease, this, [this, i](QMouseEvent *event) {
            // Shift+right click places cursor B instead.
            if (event->button() == Qt::RightButton && !(event->modifiers() & Qt::ShiftModifier)) {
                SetMenuKey(m_tools->KeyAt(i, event->position()));
                SetMenuChart(i);
                m_cursors->SetMenuPoint(i, event->position());
                m_menu->popup(event->globalPosition().toPoint());
            }
        });
        connect(chart, &QCustomPlot::mouseDoubleClick, this, [this, i](QMouseEvent *) { FollowAgain(i); });
        // Only the view sets the X range on its own; any other change is the
        // user's drag or wheel, which then holds the axis.
        connect(chart->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this, i] {
            if (!m_settingXRange)
                OnUserXRange(i);
        });
        m_charts[i] = chart;
    }

    const std::array<QCustomPlot *, kWaveChartCount> charts{m_charts[0], m_charts[1], m_charts[2]};
    m_time = new WaveTimeAxis(charts, this);
    connect(m_time, &WaveTimeAxis::changed, this, [this] { ScheduleRepaint(); });
    // A cursor goes to the point the readout shows under the mouse.
    m_cursors = new WaveCursorPair(
        charts, [this](int chart, QPointF pos) { return m_tools->NearestAt(chart, pos, 8); }, *m_time, this);

    m_menu = new QMenu(this);
    auto *group = new QActionGroup(m_menu);
    group->setExclusive(true);
    auto add = [this](int id, const QString &text) {
        QAction *action = m_menu->addAction(text);
        action->setProperty("commandId", id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return action;
    };
    QAction *compressed = add(ID_COMPRESSED, QStringLiteral("压缩显示"));
    QAction *scrolling = add(ID_SCROLLING, QStringLiteral("滚动显示"));
    for (QAction *a : {compressed, scrolling}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    compressed->setChecked(true);
    m_menu->addSeparator();
    add(ID_SET_AXES, QStringLiteral("设置坐标轴"));
    m_menu->addSeparator();
    add(ID_CLEAR, QStringLiteral("清屏"));
    m_menu->addSeparator();
    add(ID_AUTO_RANGE, QStringLiteral("自动量程"))->setCheckable(true);
    add(ID_LEGEND, QStringLiteral("显示图例"))->setCheckable(true);
    add(ID_THRESHOLDS, QStringLiteral("显示阈值"))->setCheckable(true);
    add(ID_SOLO, QStringLiteral("只看此通道"))->setCheckable(true);
    m_menu->addSeparator();
    m_time->AddMenuItems(m_menu, ID_TIME_SAMPLES, ID_TIME_SECONDS);
    m_cursors->AddMenuItems(m_menu, ID_CURSOR_A, ID_CURSOR_B, ID_CURSORS_CLEAR);
    m_menu->addSeparator();
    add(ID_SAVE_PICTURE, QStringLiteral("保存图片..."));
    add(ID_EXPORT_VISIBLE, QStringLiteral("导出可见数据..."));

    m_tools = new WaveChartTools(charts, m_store, this);
    m_tools->SetTimeAxis(m_time);
    connect(m_tools, &WaveChartTools::autoRangeChanged, this, [this] { ScheduleRepaint(); });
    connect(m_menu, &QMenu::aboutToShow, m_tools, &WaveChartTools::HideReadout);
    m_thresholds = std::make_unique<WaveThresholds>(
        std::array<QCustomPlot *, kWaveChartCount>{m_charts[0], m_charts[1], m_charts[2]});
    SetMenuKey(-1);
    SetMenuChart(kBaseChart);

    // A page behind the table, or in a minimised or covered window, draws
    // nothing: showing it draws what came meanwhile.
    m_pacer.SetOnScreenCheck([this] { return IsOnScreen(this); }, [this] { return isVisible(); });
    connect(&m_pacer, &RefreshPacer::refresh, this, &CWaveDlg::Repaint);
    // What a whole chart's redraw costs decides how far ahead a width step goes.
    connect(&m_pacer, &RefreshPacer::refreshed, this, [this] {
        for (int c = 0; c < kWaveChartCount; ++c)
            if (m_layers[c]->LastUpdateWasFull())
                m_follow[c].SetFullRedrawCpu(m_pacer.LastCpu());
    });
    m_clock.start();
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, &m_pacer, &RefreshPacer::Changed);
    Layout();
}

CWaveDlg::~CWaveDlg() = default;

void CWaveDlg::OnSampleSet(const SampleSet &set)
{
    m_store.AddSampleSet(set);
    m_thresholds->Values().TakeSampleSet(set); // a change shows with this refresh
    if (m_keys) {
        uint32_t channels = 0;
        for (int s = 0; s < set.channelCount && s < SampleSet::kMaxChannels; ++s)
            channels |= 1u << (set.channelNumbers[s] % 32);
        m_keys->SetChannels(channels);
    }
    // New points alone: the layers add them without redrawing axes and ticks.
    m_pacer.Changed();
}

void CWaveDlg::OnShowCurrent(int show)
{
    m_visibilityMask = show ? (m_visibilityMask | 2u) : (m_visibilityMask & ~2u);
    Layout();
}

void CWaveDlg::OnShowBase(int show)
{
    m_visibilityMask = show ? (m_visibilityMask | 1u) : (m_visibilityMask & ~1u);
    Layout();
}

void CWaveDlg::OnSplitWaves(int split)
{
    m_store.SetSplit(split != 0);
    Layout();
}

void CWaveDlg::OnAcquisitionEnd()
{
    m_thresholds->Values().ForgetDevice();
    RemoveAllSeries();
}

void CWaveDlg::SetConfiguredThresholds(const ChipDefinition *chip)
{
    if (m_thresholds->Values().SetConfigured(chip))
        ScheduleRepaint();
}

void CWaveDlg::SetSuggestedThresholds(const KeyTestResults &results, int percent)
{
    if (m_thresholds->Values().SetSuggested(results, percent))
        ScheduleRepaint();
}

void CWaveDlg::SetShownKeys(ShownKeys *keys)
{
    m_keys = keys;
    connect(keys, &ShownKeys::changed, this, [this](uint32_t mask) {
        m_store.SetShownMask(mask);
        ScheduleRepaint();
    });
    for (int c = 0; c < kWaveChartCount; ++c)
        connect(m_tools->Legend(c), &WaveLegend::keyClicked, this, [this](int channel, Qt::KeyboardModifiers m) {
            m_keys->Click(channel, m & Qt::ControlModifier);
        });
}

void CWaveDlg::SetMenuKey(int channel)
{
    m_menuKey = channel;
    MenuAction(ID_SOLO)->setEnabled(m_keys && channel >= 0);
    MenuAction(ID_SOLO)->setChecked(m_keys && channel >= 0 && m_keys->Alone(channel));
}

void CWaveDlg::SetDeviceThresholdsKnown(bool known)
{
    if (m_thresholds->Values().SetDeviceThresholdsKnown(known))
        ScheduleRepaint();
}

void CWaveDlg::SetFrameRate(double framesPerSecond)
{
    m_time->SetRate(framesPerSecond);
}

void CWaveDlg::RemoveAllSeries()
{
    m_store.RemoveAllSeries();
    m_cursors->Clear();
    for (int c = 0; c < kWaveChartCount; ++c)
        FollowAgain(c);
    ScheduleRepaint();
}

void CWaveDlg::OnCommand(int id)
{
    switch (id) {
    case ID_COMPRESSED:
    case ID_SCROLLING:
        m_store.SetDisplayMode(id == ID_SCROLLING ? 1 : 0);
        MenuAction(id)->setChecked(true);
        break;
    case ID_SET_AXES:
        SetAxes();
        break;
    case ID_CLEAR:
        RemoveAllSeries();
        break;
    case ID_SAVE_PICTURE:
        SavePicture();
        break;
    case ID_AUTO_RANGE:
        m_tools->SetAutoRange(m_menuChart, !m_tools->AutoRange(m_menuChart));
        if (!m_tools->AutoRange(m_menuChart))
            ApplyAxisRange(m_menuChart); // back to the range of the profile
        SetMenuChart(m_menuChart);
        break;
    case ID_LEGEND:
        m_tools->SetLegendShown(m_menuChart, !m_tools->LegendShown(m_menuChart));
        SetMenuChart(m_menuChart);
        ScheduleRepaint();
        break;
    case ID_EXPORT_VISIBLE:
        ExportVisibleData();
        break;
    case ID_SOLO:
        if (m_keys && m_menuKey >= 0)
            m_keys->Solo(m_menuKey);
        break;
    case ID_THRESHOLDS:
        m_thresholds->SetShown(m_menuChart, !m_thresholds->Shown(m_menuChart));
        SetMenuChart(m_menuChart);
        ScheduleRepaint();
        break;
    default: // the time axis' and the cursors' items act by themselves
        if (QAction *item = MenuAction(id))
            item->trigger();
        break;
    }
}

QAction *CWaveDlg::MenuAction(int id) const
{
    for (QAction *a : m_menu->actions())
        if (a->property("commandId").toInt() == id)
            return a;
    return nullptr;
}

qint64 CWaveDlg::PointCount(int entry) const
{
    const WaveStore::Series &s = m_store.series(entry);
    return s.id ? qint64(s.history->count()) : -1;
}

int CWaveDlg::DrawnGraphCount(int chart) const
{
    return int(m_layers[chart]->Lines().size());
}

qint64 CWaveDlg::DrawnPointCount(int chart) const
{
    return m_layers[chart]->LastPointCount();
}

qint64 CWaveDlg::DrawingSummaryBytes() const
{
    qint64 total = 0;
    for (const WaveLayer *layer : m_layers)
        total += layer->SummaryBytes();
    return total;
}

void CWaveDlg::resizeEvent(QResizeEvent *event)
{
    CDialogEx::resizeEvent(event);
    Layout();
}

void CWaveDlg::showEvent(QShowEvent *event)
{
    CDialogEx::showEvent(event);
    ScheduleRepaint();
}

void CWaveDlg::SetMenuChart(int chart)
{
    m_menuChart = chart;
    MenuAction(ID_AUTO_RANGE)->setChecked(m_tools->AutoRange(chart));
    MenuAction(ID_LEGEND)->setChecked(m_tools->LegendShown(chart));
    MenuAction(ID_THRESHOLDS)->setChecked(m_thresholds->Shown(chart));
    MenuAction(ID_THRESHOLDS)->setEnabled(WaveThresholds::Draws(chart, m_store.split()));
}

void CWaveDlg::contextMenuEvent(QContextMenuEvent *event)
{
    SetMenuKey(-1);
    SetMenuChart(kBaseChart);
    m_cursors->SetMenuPoint(-1, {});
    m_menu->popup(event->globalPos());
}

void CWaveDlg::Layout()
{
    const auto places = WaveLayout(rect(), m_visibilityMask, m_store.split());
    // The right edges line up too, where the legends lie: among the charts
    // shown, as a hidden one's legend would keep room for nothing.
    QCPMarginGroup *margins = m_charts[0]->axisRect()->marginGroup(QCP::msLeft);
    for (int i = 0; i < kWaveChartCount; ++i)
        m_charts[i]->axisRect()->setMarginGroup(QCP::msRight, places[i].isEmpty() ? nullptr : margins);
    for (int i = 0; i < kWaveChartCount; ++i) {
        if (places[i].isEmpty()) {
            m_charts[i]->hide();
        } else {
            m_charts[i]->setGeometry(places[i]);
            m_charts[i]->show();
        }
    }
    ScheduleRepaint();
}

void CWaveDlg::ScheduleRepaint()
{
    m_replotAll = true;
    m_pacer.Changed();
}

void CWaveDlg::RepaintNow()
{
    m_pacer.Cancel();
    Repaint();
}

void CWaveDlg::Repaint()
{
    // Hand each chart's layer the series of its chart, in table order.
    std::vector<WaveLayer::Line> lines[kWaveChartCount];
    for (int e = 0; e < WaveStore::kSeriesCount; ++e) {
        const WaveStore::Series &s = m_store.series(e);
        if (m_store.drawn(e))
            lines[s.chart].push_back({e, s.id, ColorRefToQColor(ChannelColour(s.colour)).rgb()});
    }
    bool replotAll = std::exchange(m_replotAll, false);
    for (int c = 0; c < kWaveChartCount; ++c)
        replotAll |= m_layers[c]->SetLines(&m_store, std::move(lines[c]));

    const FrameHistory &timeline = m_store.timeline();
    for (int c = 0; c < kWaveChartCount; ++c) {
        WavePlot *chart = m_charts[c];
        if (chart->isHidden())
            continue;
        m_tools->UpdateLegend(c);
        // The X axis spans every point of the chart, unless the user holds it.
        double lo = 0, hi = 0;
        bool any = false;
        // Split charts share one range: every chart's series count.
        const bool shared = m_store.split();
        for (int e = 0; e < WaveStore::kSeriesCount && !m_userXRange[c]; ++e) {
            const WaveStore::Series &s = m_store.series(e);
            if (!m_store.drawn(e) || (!shared && s.chart != c) || m_charts[s.chart]->isHidden())
                continue;
            double a, b;
            if (SeriesXRange(timeline, *s.history, a, b)) {
                lo = any ? std::min(lo, a) : a;
                hi = any ? std::max(hi, b) : b;
                any = true;
            }
        }
        if (!m_userXRange[c] && any) {
            if (hi <= lo) {
                lo -= 1;
                hi += 1;
            }
            // Before its first replot a chart has not laid out its axis rectangle yet.
            const int plotWidth = chart->axisRect()->width();
            const int columns = std::max(plotWidth > 10 ? plotWidth : chart->width(), 1);
            const FollowedXRange shown =
                m_follow[c].Next(lo, hi, columns, m_store.displayMode() != 0, double(m_clock.nsecsElapsed()) / 1e9);
            m_settingXRange = true;
            chart->xAxis->setRange(shown.lower, shown.upper);
            m_settingXRange = false;
        }
        const bool linesChanged = m_thresholds->Update(c, m_store);
        m_tools->SetRangeAlso(c, m_thresholds->Extent(c)); // the thresholds stay in sight
        m_tools->Update(c);
        m_followNote[c]->setVisible(m_userXRange[c]);
        // New points alone redraw only the series' layer, not axes and ticks.
        Replotted &last = m_replotted[c];
        const Replotted now{chart->xAxis->range(), chart->yAxis->range(), chart->size(), m_userXRange[c], true};
        // The scrolling display moves its X range on every refresh.
        const bool oneBuffer = m_store.displayMode() != 0 && !m_userXRange[c];
        const bool switched = oneBuffer != chart->OneBuffer();
        chart->SetOneBuffer(oneBuffer);
        if (!replotAll && !switched && !linesChanged && last.valid && now.x == last.x && now.y == last.y && now.size == last.size
            && now.note == last.note) {
            chart->UpdateWaves();
        } else {
            last = now;
            chart->replot(QCustomPlot::rpQueuedRefresh);
        }
    }
    // A range held ahead of the data is chosen again when a redraw is
    // affordable: when no more data comes, nothing else would ask.
    double settle = 0;
    for (const XRangeFollower &f : m_follow)
        if (f.Ahead())
            settle = std::max(settle, f.SettleSeconds());
    if (settle > 0 && !m_settle.isActive())
        m_settle.start(int(std::ceil(settle * 1000)) + 1);
}

void CWaveDlg::SetAxes()
{
    if (m_store.split()) {
        CSetMinMaxSplitDlg dlg(this);
        for (int i = 0; i < kWaveChartCount; ++i) {
            dlg.m_min[i] = m_ranges[i].minimum;
            dlg.m_max[i] = m_ranges[i].maximum;
        }
        if (dlg.exec() != QDialog::Accepted)
            return;
        for (int i = 0; i < kWaveChartCount; ++i) {
            m_ranges[i] = {dlg.m_min[i], dlg.m_max[i]};
            ApplyAxisRange(i);
        }
    } else {
        CSetMinMaxDlg dlg(this);
        dlg.m_min = m_ranges[kBaseChart].minimum;
        dlg.m_max = m_ranges[kBaseChart].maximum;
        if (dlg.exec() != QDialog::Accepted)
            return;
        m_ranges[kBaseChart] = {dlg.m_min, dlg.m_max};
        ApplyAxisRange(kBaseChart);
    }
}

void CWaveDlg::ApplyAxisRange(int chart)
{
    m_tools->SetAutoRange(chart, false); // a range set by hand holds
    AxisRange &r = m_ranges[chart];
    if (r.maximum < r.minimum)
        std::swap(r.minimum, r.maximum);
    SaveAxisRange(chart, r);
    const ShownAxisSpan span = AxisSpanToShow(r);
    m_charts[chart]->yAxis->setRange(span.lower, span.upper);
    ScheduleRepaint();
}

void CWaveDlg::OnUserXRange(int chart)
{
    m_userXRange[chart] = true;
    if (m_store.split()) {
        // Zooming or dragging one split chart moves the others with it.
        const QCPRange range = m_charts[chart]->xAxis->range();
        m_settingXRange = true;
        for (int c = 0; c < kWaveChartCount; ++c) {
            m_userXRange[c] = true;
            if (c != chart)
                m_charts[c]->xAxis->setRange(range);
        }
        m_settingXRange = false;
    }
    ScheduleRepaint();
}

void CWaveDlg::FollowAgain(int chart)
{
    for (int c = 0; c < kWaveChartCount; ++c) {
        if (c == chart || m_store.split()) {
            m_userXRange[c] = false;
            m_followNote[c]->setVisible(false);
        }
    }
    ScheduleRepaint();
}

bool CWaveDlg::FollowNoteShown(int chart) const
{
    return m_followNote[chart]->visible();
}

QImage CWaveDlg::Picture()
{
    RepaintNow();
    for (QCustomPlot *chart : m_charts)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    return grab().toImage();
}

void CWaveDlg::SavePicture()
{
    const QString path = GetSaveFileName(this, QStringLiteral("波形.png"),
                                         QStringLiteral("PNG 图片(*.png)|*.png|PDF 文件(*.pdf)|*.pdf||"),
                                         QStringLiteral("png"));
    if (path.isEmpty())
        return;
    // Rendered to bytes first, then written whole or not at all.
    QByteArray bytes;
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        RepaintNow();
        bytes = ChartsPdf(this, {m_charts[0], m_charts[1], m_charts[2]});
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!Picture().save(&buffer, "PNG"))
            bytes.clear();
    }
    QString reason, note;
    if (bytes.isEmpty())
        ShowMessage(this, QStringLiteral("图片保存失败：%1").arg(path));
    else if (!WriteUserFile(path, bytes, &reason, &note))
        ShowMessage(this, FileNotWrittenText(path, reason));
    else if (!note.isEmpty())
        ShowMessage(this, FileWrittenNoteText(path, note));
}

void CWaveDlg::ExportVisibleData()
{
    RepaintNow(); // the X range as shown
    std::vector<ExportedSeries> columns;
    double lo = 0, hi = 0;
    if (!m_tools->ShownData(columns, lo, hi)) {
        ShowMessage(this, QStringLiteral("图中没有可导出的数据。"));
        return;
    }
    const QString chosen = GetSaveFileName(this, QStringLiteral("波形数据.csv"),
                                           QStringLiteral("CSV 文件(*.csv)|*.csv||"), QStringLiteral("csv"));
    if (chosen.isEmpty())
        return;
    QString refusal;
    const QString path = CsvExportPath(chosen, &refusal);
    if (path.isEmpty()) {
        ShowMessage(this, refusal);
        return;
    }
    // The dialog asked about the name chosen, not about the one with ".csv" added.
    if (path != chosen && QFileInfo::exists(path)
        && !AskYesNo(this, QStringLiteral("%1 已存在。要替换它吗？").arg(path)))
        return;
    // Streamed, so a long run's export takes little memory; the file is
    // replaced only once all of it is written.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UserFileWriter file(path);
    const bool written = file.Open()
                         && WriteVisibleDataCsv(m_store.timeline(), columns, lo, hi,
                                                [&file](const QByteArray &piece) { return file.Write(piece); },
                                                m_time->Shown())
                         && file.Commit();
    QApplication::restoreOverrideCursor();
    if (!written)
        ShowMessage(this, FileNotWrittenText(path, file.Reason()));
    else if (!file.Note().isEmpty())
        ShowMessage(this, FileWrittenNoteText(path, file.Note()));
}
