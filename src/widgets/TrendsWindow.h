#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/TrendHistory.h"
#include "result/Result.h"
#include "widgets/SaveFile.h"
#include "widgets/TrendScale.h"
#include "widgets/TrendTraces.h"

namespace tamrin::widgets {

// One line of a strip: the values of one key, under its name, in its colour.
struct TrendLine {
  device::TrendKey key;
  QString name;
  QColor color;
};

// A strip of the trends: its lines share its vertical scale.
struct TrendStrip {
  std::vector<TrendLine> lines;
};

// The trends window: its strips one above the other over one time axis of wall-clock time,
// each scaled to what it shows, with the operator's marks across them all. A view over the
// history it is handed, like the panes over their lines: it draws only while shown, and then
// at most every quarter second and only when the history changed (or the operator zooms,
// hovers or resizes). Shows the last 5 minutes up to the history's newest moment; the wheel
// steps the span out to the whole session and back, as does its menu, which also saves the
// picture and the values. Over a strip, the value nearest the mouse is marked and its time
// and value shown.
class TrendsWindow final : public QWidget {
 public:
  TrendsWindow(QWidget* parent, const device::TrendHistory& history,
               std::vector<TrendStrip> strips);

  // Once per frame of the window that owns the history: draws again when the history
  // changed and its turn has come, or `now` (the operator acted). True while a change waits
  // for its turn, so that a frame then comes for it even on a quiet line.
  bool ShowChanges(bool now = false);

  // The span shown ends at the history's newest moment: a step of the ladder (1 min to a
  // day) or, past its last step, the whole session.
  void ZoomOut();
  void ZoomIn();
  void ShowWholeSession();
  void ShowLastMinutes();
  bool WholeSession() const;
  struct TimeRange {
    device::WallMillis from;
    device::WallMillis to;
  };
  // What the span covers now; nothing while the history is empty.
  std::optional<TimeRange> Shown() const;

  std::size_t StripCount() const { return strips_.size(); }
  // The area of a strip inside its axes, where its lines are drawn.
  QRect PlotArea(std::size_t strip) const;
  // Where a value of a strip at a time was drawn in the last paint, if it was painted.
  std::optional<QPoint> PositionOf(std::size_t strip, device::WallMillis time, double value) const;

  struct Hover {
    std::size_t strip;
    std::size_t line;
    device::TrendPoint point;
  };
  // The value nearest the mouse, while it is over a strip near one.
  const std::optional<Hover>& Hovered() const { return hovered_; }
  // "HR 72 at 11:02:03" of the hovered value; empty without one.
  QString Readout() const;

  // The window as a picture: strips and marks without the hover marker and readout.
  QImage Picture();
  // PNG, or SVG when the name ends in .svg and the build draws SVG.
  Result<> SavePicture(const QString& path);
  // The values as text, in pieces: handed a fresh source for each save.
  using ValuesText = std::function<std::function<std::string()>()>;
  void SetValuesText(ValuesText text) { valuesText_ = std::move(text); }
  Result<> SaveValues(const QString& path);
  SavePrompt& Prompt() { return prompt_; }
  // The file a save failed to write and why, for the error box.
  void SetOnError(std::function<void(const std::string& file, const std::string& reason)> onError) {
    onError_ = std::move(onError);
  }
  QMenu& Menu() { return menu_; }
  std::uint64_t Paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What a paint worked out, kept for the hover: the span and each strip's scale.
  struct Painted {
    TimeRange range;
    std::vector<std::optional<ValueScale>> scales;
  };
  void Redraw();
  void MeasureMargins();
  std::optional<ValueScale> StripScale(std::size_t strip) const;
  static int Column(device::WallMillis time, const QRect& plot, const TimeRange& range);
  // The part of a strip's plot that its scale spans: below the legend, above the frame.
  QRect Graph(const QRect& plot) const;
  static int Row(double value, const QRect& graph, const ValueScale& scale);
  void DrawStrip(class QPainter& painter, std::size_t strip, const QRect& plot,
                 const TimeRange& range, const std::optional<ValueScale>& scale,
                 const std::vector<std::int64_t>& timeTicks);
  void DrawTrace(QPainter& painter, std::size_t trace, const QColor& color, const QRect& graph,
                 const ValueScale& scale);
  void DrawLegend(QPainter& painter, std::size_t strip, const QRect& plot);
  void DrawMarks(QPainter& painter, const TimeRange& range);
  void DrawTimeAxis(QPainter& painter, const TimeRange& range,
                    const std::vector<std::int64_t>& ticks, std::int64_t step);
  void DrawCaption(QPainter& painter);
  void DrawHover(QPainter& painter);
  QString SpanCaption() const;
  QString SkippedText(std::size_t strip) const;
  // The trace of a strip's line.
  std::size_t TraceOf(std::size_t strip, std::size_t line) const {
    return traceStart_[strip] + line;
  }

  void BuildMenu();
  void HoverAt(QPoint position);
  void SetHovered(std::optional<Hover> hover);
  void ReportError(const QString& file, const std::string& reason) const;

  const device::TrendHistory& history_;
  const std::vector<TrendStrip> strips_;
  std::vector<std::size_t> traceStart_;
  TrendTraces traces_;
  // The ladder's step shown; one past its end is the whole session.
  std::size_t spanStep_;
  int wheelTurn_ = 0;
  // Room for the axes' numbers and the bands of mark names and times, from the font.
  int axisWidth_ = 0;
  int bandHeight_ = 0;
  int legendHeight_ = 0;
  std::optional<Painted> painted_;
  std::uint64_t shownVersion_ = 0;
  QElapsedTimer sinceRedraw_;
  std::uint64_t paints_ = 0;
  std::optional<Hover> hovered_;
  bool picturing_ = false;  // drawing a saved picture: no hover marker or readout
  ValuesText valuesText_;
  SavePrompt prompt_;
  std::function<void(const std::string&, const std::string&)> onError_;
  QMenu menu_;
};

}  // namespace tamrin::widgets
