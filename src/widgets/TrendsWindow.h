#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QRect>
#include <QStaticText>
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
//
// Like a paper strip chart it moves on by whole pixel columns: what it drew moves left and
// only the new columns are drawn, so that a change costs what it adds, not the whole window.
// Everything in the strips is drawn in axis-aligned runs, so that a part drawn again shows
// exactly what a whole paint draws.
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
  // What the span covers, as last drawn; nothing while the history is empty.
  std::optional<TimeRange> Shown() const;

  std::size_t StripCount() const { return strips_.size(); }
  // The area of a strip inside its axes, its frame included.
  QRect PlotArea(std::size_t strip) const;
  // Where a value of a strip at a time was drawn, if the strip shows it.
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

  // What a screen reader hears of a strip: each key with its newest value shown
  // ("IHR 67, HR 71, HR (signal) 70"); told anew, while a reader listens, when it changes.
  QString StripText(std::size_t strip) const;
  // The span shown, as its caption says it: "Last 5 minutes", "Whole session".
  QString SpanText() const { return SpanCaption(); }
  // Where the caption and the marks' names in view stand, as last drawn: apart.
  QRect CaptionArea() const;
  std::vector<QRect> MarkNameAreas() const;
  // The menu as the keyboard opens it (the menu key, Shift+F10): at the first strip's
  // corner, its first item current.
  void PopMenuFromKeys();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // + and - zoom as the wheel does; the menu key opens the menu.
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Where the columns stand: their length, the rightmost one, how many, and the local
  // time's offset from UTC that the time grid follows.
  struct Aim {
    std::int64_t msPerColumn;
    std::int64_t right;
    int width;
    std::int64_t utcOffsetMs;

    bool SameColumns(const Aim& other) const {
      return msPerColumn == other.msPerColumn && width == other.width &&
             utcOffsetMs == other.utcOffsetMs;
    }
  };
  std::optional<Aim> AimNow() const;
  // Takes what the history holds now: moves the columns on, or gathers them anew, and asks
  // for the paint of what changed.
  void Refresh();
  // A strip taking what came: moved on by `shift` columns, the columns from `from` on (and
  // back to each line's last column before, in lastColumns) and its legend drawn again.
  void MoveOn(const Aim& aim, std::size_t strip, std::int64_t shift, std::int64_t from,
              const std::vector<std::int64_t>& lastColumns);
  // The mark names and the time axis after a move.
  void MoveBandsOn(std::int64_t shift);
  // Gathers everything again and draws the whole window.
  void Restart();
  void MeasureMargins();

  // Layout: a strip's graph (where its scale runs, inside its frame below its legend), its
  // legend band, and the window's bands above and below the strips.
  QRect Graph(std::size_t strip) const;
  QRect LegendBand(std::size_t strip) const;
  QRect StripArea(std::size_t strip) const;  // axis numbers, frame and all
  QRect TopBand() const;
  QRect TimeBand() const;
  // The pixel column of a column, and back, where the columns stand as aimed.
  int X(const Aim& aim, std::int64_t column) const;
  std::int64_t ColumnAt(const Aim& aim, int x) const;
  static int Row(double value, const QRect& graph, const ValueScale& scale);

  std::optional<ValueScale> StripScale(std::size_t strip) const;
  bool Dots(std::size_t trace) const;
  std::vector<std::int64_t> Ticks(const Aim& aim, std::int64_t fromColumn,
                                  std::int64_t toColumn) const;
  std::int64_t TickStep(const Aim& aim) const;

  void DrawStrip(class QPainter& painter, std::size_t strip, const QRect& dirty);
  void DrawColumns(QPainter& painter, const Aim& aim, std::size_t strip, int left, int right);
  void DrawTrace(QPainter& painter, const Aim& aim, std::size_t trace, const QColor& color,
                 const QRect& graph, const ValueScale& scale, std::int64_t from, std::int64_t to);
  void DrawAxisNumbers(QPainter& painter, std::size_t strip, const ValueScale& scale);
  void DrawLegend(QPainter& painter, std::size_t strip, const QRect& dirty);
  // Where a line's name and newest value stand in its strip's legend: in slots of their own,
  // so that a new value is drawn alone.
  QRect NameSlot(std::size_t strip, std::size_t line) const;
  QRect ValueSlot(std::size_t strip, std::size_t line) const;
  void DrawTopBand(QPainter& painter);
  void DrawTimeBand(QPainter& painter, const Aim& aim, const QRect& dirty);
  void DrawHoverMarker(QPainter& painter, const Aim& aim, const Hover& hover, const QRect& graph);
  // Text laid out once and kept: the window's texts repeat (values, times, names), and
  // laying out is what drawing text costs most.
  const QStaticText& Text(const QString& text) const;
  int TextWidth(const QString& text) const;
  void DrawText(QPainter& painter, const QRect& area, int flags, const QString& text) const;
  // A value that changes with every refresh, drawn from pictures of its characters: a new
  // number costs no layout.
  void DrawNumber(QPainter& painter, const QRect& area, const QColor& color,
                  const QString& number) const;
  const QImage& Glyph(QChar character, const QColor& color) const;
  // What a strip's legend shows, to draw it again only when that changes.
  std::vector<float> LegendState(std::size_t strip) const;
  // The marks in view, counted from the console's start: [first, end).
  std::pair<std::size_t, std::size_t> MarksInView() const;
  QString SpanCaption() const;
  // The span's caption and what was dropped, as the top band says it.
  QString Caption() const;
  struct PlacedName {
    QRect area;
    QString text;
  };
  // The names of the marks in view, each over its line where it has room.
  std::vector<PlacedName> MarkNames() const;
  QString SkippedText(std::size_t strip) const;
  // The trace of a strip's line.
  std::size_t TraceOf(std::size_t strip, std::size_t line) const {
    return traceStart_[strip] + line;
  }

  void BuildMenu();
  void AnnounceStrips();
  void HoverAt(QPoint position);
  void SetHovered(std::optional<Hover> hover);
  QRect HoverArea(const std::optional<Hover>& hover) const;
  void ReportError(const QString& file, const std::string& reason) const;

  const device::TrendHistory& history_;
  const std::vector<TrendStrip> strips_;
  std::vector<std::size_t> traceStart_;
  TrendTraces traces_;
  // The ladder's step shown; one past its end is the whole session.
  std::size_t spanStep_;
  int wheelTurn_ = 0;
  // Room for the axes' numbers, the legends and the bands of mark names and times.
  int axisWidth_ = 0;
  int bandHeight_ = 0;
  int legendHeight_ = 0;
  int timeLabelWidth_ = 0;
  int valueSlotWidth_ = 0;
  mutable QHash<QString, QStaticText> texts_;
  mutable QHash<std::pair<QRgb, char16_t>, QImage> glyphs_;
  QHash<std::int64_t, QString> tickLabels_;  // the time axis's labels, by their moment
  // What the columns hold, and what was drawn from them.
  std::optional<Aim> aim_;
  std::optional<device::WallMillis> gatheredLast_;
  std::vector<std::optional<ValueScale>> scales_;
  std::vector<bool> dots_;
  std::vector<std::vector<float>> legends_;
  // The marks and the caption the top band shows.
  std::pair<std::size_t, std::size_t> marksShown_{0, 0};
  std::uint64_t droppedShown_ = 0;
  std::uint64_t shownVersion_ = 0;
  QElapsedTimer sinceRefresh_;
  std::uint64_t paints_ = 0;
  std::optional<Hover> hovered_;
  bool picturing_ = false;  // drawing a saved picture: no hover marker or readout
  ValuesText valuesText_;
  SavePrompt prompt_;
  std::function<void(const std::string&, const std::string&)> onError_;
  QMenu menu_;
  std::vector<QString> spokenStrips_;  // as a screen reader last heard them
};

}  // namespace tamrin::widgets
