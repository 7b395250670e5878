#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FormFixture.h"
#include "FormState.h"

namespace tamrin::test {
namespace {

class Startup : public FormFixture {
 protected:
  Startup() { MakeForm(); }
};

TEST_F(Startup, WindowOpensInItsInitialState) {
  TForm1& form = Form();
  EXPECT_EQ(form.windowTitle(), "Heart Rate Variability Processing Chip");
  EXPECT_EQ(form.Label2.Caption(), "HR=");
  EXPECT_EQ(form.Label3.Caption(), "SD=");
  EXPECT_EQ(form.Label4.Caption(), "HF=");
  EXPECT_EQ(form.Label5.Caption(), "HR=");
  EXPECT_EQ(form.Label1.Caption(), "");
  EXPECT_EQ(form.Label7.Caption(), "Brenlow");
  EXPECT_EQ(form.Label8.Caption(), "Tamrin");
  EXPECT_EQ(form.Memo1.Count(), 0u);
  EXPECT_EQ(form.Memo2.Count(), 0u);
  EXPECT_EQ(form.Memo3.Count(), 0u);
  EXPECT_EQ(form.Memo4.Count(), 0u);
  EXPECT_FALSE(form.CheckBox_Port.Checked());
  EXPECT_TRUE(form.CheckBox_Port.isEnabled());
  EXPECT_TRUE(form.PortSel.isEnabled());
  EXPECT_EQ(form.Button1.Caption(), "Start");
  EXPECT_FALSE(form.Session().Started());
  EXPECT_FALSE(form.Session().TestSignalOn());
  EXPECT_FALSE(form.Session().Connected());
  EXPECT_EQ(form.Timer1.Interval(), 128);
  EXPECT_FALSE(form.Timer1.Running()) << "Timer1 wakes the console only for the test signal";
  // The console's own icon, drawn from the built-in picture.
  EXPECT_FALSE(form.windowIcon().pixmap(32).isNull());
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(Startup, NoPortLeavesTheListEmptyWithItsInitialText) {
  EXPECT_TRUE(Form().PortSel.Items().empty());
  EXPECT_EQ(Form().PortSel.ItemIndex(), -1);
  EXPECT_EQ(Form().PortSel.Text(), "PortSel");
}

TEST_F(Startup, WaveformIsAFlatLineOf1024Points) {
  const widgets::LineSeries& series = Form().Series1;
  ASSERT_EQ(series.Count(), 1024u);
  for (std::size_t i = 0; i < series.Count(); ++i) {
    EXPECT_EQ(series.X(i), static_cast<double>(i));
    EXPECT_EQ(series.Y(i), 0.0);
  }
  EXPECT_EQ(Form().Chart1.Vertical().minimum, 0);
  EXPECT_EQ(Form().Chart1.Vertical().maximum, 255);
  EXPECT_EQ(Form().Chart1.Horizontal().minimum, 0);
  EXPECT_EQ(Form().Chart1.Horizontal().maximum, 1023);
}

TEST_F(Startup, ControlsSitWhereTheLayoutPutsThem) {
  TForm1& form = Form();
  const std::vector<std::pair<QWidget*, QRect>> placements = {
      {&form.Button1, {80, 360, 81, 33}},    {&form.CheckBox_Port, {16, 80, 49, 25}},
      {&form.Memo1, {16, 112, 153, 73}},     {&form.Button2, {24, 360, 49, 33}},
      {&form.Memo2, {16, 184, 153, 169}},    {&form.Memo3, {184, 112, 153, 89}},
      {&form.Memo4, {184, 208, 153, 145}},   {&form.Chart1, {344, 112, 305, 241}},
      {&form.Button3, {368, 360, 33, 33}},   {&form.Button4, {440, 360, 33, 33}},
      {&form.PortSel, {40, 80, 97, 21}},     {&form.Button5, {168, 360, 49, 33}},
      {&form.Button6, {512, 360, 33, 33}},   {&form.Button7, {544, 360, 33, 33}},
      {&form.Button8, {584, 360, 33, 33}},   {&form.Button9, {616, 360, 33, 33}},
      {&form.Button10, {400, 360, 33, 33}},  {&form.Button11, {472, 360, 33, 33}},
      {&form.ButtonRec, {224, 360, 73, 33}},
  };
  for (const auto& [control, geometry] : placements) {
    EXPECT_EQ(control->geometry(), geometry) << control->metaObject()->className();
  }
  const std::vector<std::pair<widgets::Label*, QPoint>> labels = {
      {&form.Label7, {16, 8}},   {&form.Label8, {16, 48}}, {&form.Label1, {304, 360}},
      {&form.Label2, {168, 8}},  {&form.Label3, {424, 8}}, {&form.Label4, {424, 56}},
      {&form.Label5, {168, 56}},
  };
  for (const auto& [label, topLeft] : labels)
    EXPECT_EQ(label->pos(), topLeft) << label->Caption();
  const std::vector<std::pair<widgets::Button*, const char*>> captions = {
      {&form.Button2, "Reset"}, {&form.Button3, "W-"},   {&form.Button4, "S-"},
      {&form.Button5, "INIT"},  {&form.Button6, "DI"},   {&form.Button7, "AI"},
      {&form.Button8, "-"},     {&form.Button9, "+"},    {&form.Button10, "W+"},
      {&form.Button11, "S+"},   {&form.ButtonRec, "Rec"}};
  for (const auto& [button, caption] : captions)
    EXPECT_EQ(button->Caption(), caption);
}

TEST_F(Startup, PortListLiesAboveTheCheckBoxAndLabelsBeneathTheButtons) {
  TForm1& form = Form();
  const QObjectList& stack = form.children();
  const auto depth = [&](QObject* control) { return stack.indexOf(control); };
  EXPECT_GT(depth(&form.PortSel), depth(&form.CheckBox_Port));
  for (QObject* label : {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5,
                         &form.Label7, &form.Label8}) {
    EXPECT_LT(depth(label), depth(&form.Button1));
    EXPECT_LT(depth(label), depth(&form.Button3));
  }
  EXPECT_TRUE(form.Label1.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Startup, FocusStartsOnStartAndTabVisitsTheControlsInOrder) {
  TForm1& form = Form();
  ASSERT_TRUE(ShowActive());
  EXPECT_EQ(QApplication::focusWidget(), &form.Button1);

  const std::vector<QWidget*> order = {
      &form.Button1,  &form.PortSel,  &form.CheckBox_Port, &form.Memo1,   &form.Button2,
      &form.Memo2,    &form.Memo3,    &form.Memo4,         &form.Button3, &form.Button4,
      &form.Button5,  &form.Button6,  &form.Button7,       &form.Button8, &form.Button9,
      &form.Button10, &form.Button11, &form.ButtonRec,     &form.Button1};
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget* next = order[i - 1]->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus || !next->isVisibleTo(&form) ||
           next->focusProxy() != nullptr || next->parentWidget() != &form) {
      next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, order[i]) << "after position " << i - 1;
  }
  EXPECT_EQ(form.Chart1.focusPolicy(), Qt::NoFocus);
}

TEST_F(Startup, ResizingMovesNothing) {
  TForm1& form = Form();
  form.show();
  const QRect before = form.Chart1.geometry();
  form.resize(1000, 800);
  EXPECT_EQ(form.Chart1.geometry(), before);
  EXPECT_EQ(form.Button11.geometry(), QRect(472, 360, 33, 33));
}

}  // namespace
}  // namespace tamrin::test
