// The chart's tools for looking at the waveform: the point under the mouse, freezing the
// picture, and its menu with copying and saving.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <string>
#include <utility>

#include "widgets/Chart.h"
#include "widgets/SaveFile.h"

namespace tamrin::widgets {

namespace {

// Room around the readout's and the frozen tag's text, in pixels.
constexpr int kTagPadding = 3;
const QColor kMarkerColor(0, 0, 0, 110);

const char* const kFreezeText = "Freeze";
const char* const kGoOnText = "Go on";
const char* const kFrozenTag = "Frozen";

}  // namespace

void Chart::BuildMenu() {
  freezeAction_ = menu_.addAction(QString::fromLatin1(kFreezeText), this, [this] {
    if (frozen_) {
      GoOn();
    } else {
      Freeze();
    }
  });
  menu_.addAction(QStringLiteral("Full scale"), this, [this] { RestoreScales(); });
  marksAction_ = menu_.addAction(QStringLiteral("Beat marks"), this,
                                 [this](bool checked) { ShowBeatMarks(checked); });
  marksAction_->setCheckable(true);
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("Copy picture"), this,
                  [this] { QGuiApplication::clipboard()->setImage(Picture()); });
  menu_.addAction(QStringLiteral("Save picture\u2026"), this, [this] {
    const QString path = AskWhereToSave(QStringLiteral("Save picture"),
                                        QStringLiteral("waveform.png"), PictureFilter());
    if (path.isEmpty()) return;
    if (const Result<> saved = SavePicture(path); !saved) ReportError(path, saved.Reason());
  });
  menu_.addAction(QStringLiteral("Save points\u2026"), this, [this] {
    const QString path =
        AskWhereToSave(QStringLiteral("Save points"), QStringLiteral("waveform.csv"),
                       QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (const Result<> saved = SavePoints(path); !saved) ReportError(path, saved.Reason());
  });
}

QString Chart::AskWhereToSave(const QString& title, const QString& name, const QString& filter) {
  return prompt_.Ask(this, title, name, filter);
}

void Chart::Freeze() {
  if (frozen_) return;
  frozenPoints_ = ShownPoints();
  frozenWrite_ = writePosition_ ? writePosition_() : 0;
  frozenMarks_ = marks_;
  frozen_ = true;
  dirty_ = {};
  freezeAction_->setText(QString::fromLatin1(kGoOnText));
  update(FrozenTagArea(PlotArea()));
  if (QAccessible::isActive()) Describe();
}

void Chart::GoOn() {
  if (!frozen_) return;
  frozen_ = false;
  frozenPoints_.clear();
  frozenMarks_.clear();
  freezeAction_->setText(QString::fromLatin1(kFreezeText));
  // The ring as it is now.
  update(PlotArea());
  if (QAccessible::isActive()) Describe();
}

void Chart::MarkBeat(std::size_t index) {
  if (series_ == nullptr || index >= series_->Count()) return;
  marks_.resize(series_->Count());
  marks_[index] = true;
  // Its point's columns are drawn again, the rows above the trace included.
  if (marksShown_ && !frozen_) dirty_.Add(index);
}

void Chart::ShowBeatMarks(bool on) {
  if (marksShown_ == on) return;
  marksShown_ = on;
  marksAction_->setChecked(on);
  update(PlotArea());
}

void Chart::SetOnTrends(std::function<void()> open) {
  onTrends_ = std::move(open);
  if (trendsAction_ == nullptr) {
    menu_.addSeparator();
    trendsAction_ = menu_.addAction(QStringLiteral("Trends\u2026"), this, [this] {
      if (onTrends_) onTrends_();
    });
  }
}

QString Chart::Readout(std::size_t index) const {
  const std::vector<QPointF>& points = ShownPoints();
  if (index >= points.size()) return {};
  return QStringLiteral("%1: %2").arg(index).arg(points[index].y());
}

void Chart::Hover(std::optional<std::size_t> index) {
  if (index == hovered_) return;
  const QRect plot = PlotArea();
  const Range horizontal = Horizontal();
  if (hovered_) UpdatePlot(MarkerColumn(*hovered_, plot, horizontal));
  hovered_ = index;
  if (hovered_) UpdatePlot(MarkerColumn(*hovered_, plot, horizontal));
  UpdatePlot(ReadoutArea(plot));
}

QRect Chart::MarkerColumn(std::size_t index, const QRect& plot, Range horizontal) const {
  const std::vector<QPointF>& points = ShownPoints();
  if (index >= points.size()) return {};
  const int x = Column(points[index].x(), plot, horizontal);
  return QRect(x - 1, plot.top(), 3, plot.height()).intersected(plot);
}

QRect Chart::ReadoutArea(const QRect& plot) const {
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(QStringLiteral("0000: 000")) + 2 * kTagPadding;
  const int height = metrics.height() + 2 * kTagPadding;
  return QRect(plot.right() - width - 1, plot.top() + 2, width, height);
}

QRect Chart::FrozenTagArea(const QRect& plot) const {
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(QString::fromLatin1(kFrozenTag)) + 2 * kTagPadding;
  return QRect(plot.left() + 3, plot.top() + 2, width, metrics.height() + 2 * kTagPadding);
}

void Chart::UpdatePlot(const QRect& area) {
  const QRect plot = PlotArea();
  // A slanted line's pixels depend on where the clip cuts it: a polyline is drawn whole.
  update(DrawsColumns(plot, Horizontal()) ? area : plot);
}

void Chart::DrawInspection(QPainter& painter, const QRect& plot, Range horizontal) {
  const auto tag = [&](const QRect& area, const QString& text) {
    painter.setPen(QPen(palette().dark().color(), 0));
    painter.setBrush(palette().base());
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(palette().text().color());
    painter.drawText(area, Qt::AlignCenter, text);
  };
  // A picture shows the waveform only: no marker, no readout, no Frozen tag.
  if (picturing_) return;
  if (hovered_) {
    const QRect column = MarkerColumn(*hovered_, plot, horizontal);
    if (!column.isEmpty()) {
      const int x = Column(ShownPoints()[*hovered_].x(), plot, horizontal);
      painter.setPen(QPen(kMarkerColor, 0));
      painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    tag(ReadoutArea(plot), Readout(*hovered_));
  }
  if (frozen_) tag(FrozenTagArea(plot), QString::fromLatin1(kFrozenTag));
}

QImage Chart::Picture() {
  return PictureOf(*this, picturing_);
}

Result<> Chart::SavePicture(const QString& path) {
  return widgets::SavePicture(*this, picturing_, path, QStringLiteral("Waveform"));
}

Result<> Chart::SavePoints(const QString& path) const {
  const std::vector<QPointF>& points = ShownPoints();
  const std::size_t next = frozen_ ? frozenWrite_ : (writePosition_ ? writePosition_() : 0);
  std::string csv = "index,value,next\r\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    csv += std::to_string(i) + ',' + QByteArray::number(points[i].y(), 'g', 10).toStdString() +
           ',' + (i == next ? '1' : '0') + "\r\n";
  }
  return SaveText(path, [&csv] { return std::exchange(csv, {}); });
}

void Chart::ReportError(const QString& file, const std::string& reason) const {
  if (onError_) onError_(QDir::toNativeSeparators(file).toStdString(), reason);
}

}  // namespace tamrin::widgets
