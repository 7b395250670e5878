#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/PolynomialRoots.h"
#include "analysis/Quadrature.h"

namespace tamrin::analysis::test {
namespace {

using Complex = std::complex<double>;

// The real coefficients, highest power first, of the product of (z - root).
std::vector<double> FromRoots(const std::vector<Complex>& roots) {
  std::vector<Complex> product{1};
  for (const Complex root : roots) {
    product.push_back(0);
    for (std::size_t k = product.size() - 1; k > 0; --k)
      product[k] -= root * product[k - 1];
  }
  std::vector<double> coefficients;
  for (const Complex c : product)
    coefficients.push_back(c.real());
  return coefficients;
}

std::vector<Complex> Pair(double radius, double hz) {
  const Complex pole = std::polar(radius, 2 * std::numbers::pi * hz / 4);
  return {pole, std::conj(pole)};
}

struct RootsCase {
  std::string name;
  std::vector<Complex> roots;
  double tolerance;
};

class Roots : public testing::TestWithParam<RootsCase> {};

TEST_P(Roots, FindsEachRootOfTheProduct) {
  const std::vector<Complex>& expected = GetParam().roots;
  const std::vector<Complex> found = PolynomialRoots(FromRoots(expected));
  ASSERT_EQ(found.size(), expected.size());
  // Each root near one found, and no found root used twice.
  std::vector<bool> used(found.size(), false);
  for (const Complex root : expected) {
    std::size_t nearest = found.size();
    double distance = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < found.size(); ++k)
      if (!used[k] && std::abs(found[k] - root) < distance)
        distance = std::abs(found[k] - root), nearest = k;
    ASSERT_LT(nearest, found.size());
    used[nearest] = true;
    EXPECT_LT(distance, GetParam().tolerance) << root;
  }
}

// An order-16 model's poles: two lines all but on the unit circle among broad ones, and the
// cases that break a careless iteration: real roots, a zero root, two lines close together.
std::vector<Complex> SixteenPoles() {
  std::vector<Complex> roots;
  for (const auto& [radius, hz] : std::vector<std::pair<double, double>>{{0.999999, 0.1},
                                                                         {0.99999, 0.25},
                                                                         {0.9, 0.03},
                                                                         {0.8, 0.5},
                                                                         {0.7, 0.9},
                                                                         {0.6, 1.3},
                                                                         {0.5, 1.7},
                                                                         {0.95, 0.37}})
    for (const Complex pole : Pair(radius, hz))
      roots.push_back(pole);
  return roots;
}

std::vector<Complex> CloseLines() {
  std::vector<Complex> roots = Pair(0.9999, 0.1);
  for (const Complex pole : Pair(0.9999, 0.1003))
    roots.push_back(pole);
  return roots;
}

INSTANTIATE_TEST_SUITE_P(
    Polynomials, Roots,
    testing::Values(RootsCase{"Real", {0.5, -0.3, 2}, 1e-12},
                    RootsCase{"Sixteen", SixteenPoles(), 1e-9},
                    RootsCase{"ZeroRoot", {0, 0.9, Complex{0.2, 0.7}, Complex{0.2, -0.7}}, 1e-12},
                    RootsCase{"CloseLines", CloseLines(), 1e-8}),
    [](const auto& info) { return info.param.name; });

TEST(Roots, NoPolynomialNoRoots) {
  EXPECT_TRUE(PolynomialRoots(std::vector<double>{1}).empty());
  EXPECT_TRUE(PolynomialRoots(std::vector<double>{0, 1, 2}).empty());
}

// One piece: Gauss's 7 points are exact to degree 13 and Kronrod's 15 to degree 22, so a
// wrong node or weight shows in the value or in an error estimate that is not zero.
TEST(Quadrature, OnePieceIsExactForPolynomials) {
  const std::vector<double> ends{-0.5, 1.5};
  for (int degree = 0; degree <= 22; ++degree) {
    const auto power = [degree](double x) { return std::pow(x, degree); };
    const Integral integral = IntegrateAdaptive(power, ends, 1e-30, 1);
    const double exact = (std::pow(1.5, degree + 1) - std::pow(-0.5, degree + 1)) / (degree + 1);
    EXPECT_NEAR(integral.value, exact, 1e-13 * std::abs(exact)) << degree;
    if (degree <= 13) {
      EXPECT_NEAR(integral.errorEstimate, 0, 1e-12 * std::abs(exact)) << degree;
    }
    EXPECT_EQ(integral.pieces, 1u);
  }
}

// A Lorentzian line a billionth wide, as a pole next to the unit circle makes: found whole
// when it lies on a point, the work bounded when it may not be.
TEST(Quadrature, IntegratesALineNarrowerThanAnyGrid) {
  const double centre = 0.1234567, width = 1e-9;
  const auto line = [&](double x) { return width / ((x - centre) * (x - centre) + width * width); };
  const double exact = std::atan((1 - centre) / width) + std::atan(centre / width);
  const std::vector<double> points{0, centre, 1};
  const Integral integral = IntegrateAdaptive(line, points, 1e-10, 2000);
  EXPECT_TRUE(integral.converged);
  EXPECT_NEAR(integral.value, exact, 1e-9 * exact);
  EXPECT_LT(integral.pieces, 200u);

  const Integral bounded = IntegrateAdaptive(line, std::vector<double>{0, 1}, 1e-10, 5);
  EXPECT_FALSE(bounded.converged);
  EXPECT_LE(bounded.pieces, 5u);
}

TEST(Quadrature, PointsNotAscendingGiveNothing) {
  const auto one = [](double) { return 1.0; };
  EXPECT_FALSE(IntegrateAdaptive(one, std::vector<double>{1, 0}, 1e-9, 10).converged);
  EXPECT_FALSE(IntegrateAdaptive(one, std::vector<double>{1}, 1e-9, 10).converged);
  EXPECT_NEAR(IntegrateAdaptive(one, std::vector<double>{0, 0.25, 0.25, 2}, 1e-9, 10).value, 2,
              1e-14);
}

}  // namespace
}  // namespace tamrin::analysis::test
