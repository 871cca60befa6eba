/*
 * TVector stores its coordinates in a std::vector<double>. Most mutators silently ignore an index
 * out of range or a length mismatch. Angles are numbered over unordered coordinate pairs i < j in
 * row order. Each pair's angle treats (coords[i], coords[j]) as a point in the plane. SetAngle
 * rotates that point while keeping its planar length.
 */
#include "circuit/Vector.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double _Get2DAngle(double x, double y)
{
    double a = std::atan2(y, x) * 180.0 / kPi;
    // atan2 returns values in (-180, 180], so negative angles are shifted by 360.
    if (a < 0) a += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360.0, which wraps to 0.
    if (a >= 360.0) a -= 360.0;
    return a;
}

double _Get2DLength(double x, double y) { return std::sqrt(x * x + y * y); }

void _Get2DPos(double angle, double length, double& x, double& y)
{
    double r = angle * kPi / 180.0;
    x = std::cos(r) * length;
    y = std::sin(r) * length;
}

// This is the number of coordinate pairs: n = 3 gives 3 and n = 4 gives 6.
int _CountAngles(int n) { return n * (n - 1) / 2; }

bool TVectorEnum::HasNext() const { return _vec && _index < _vec->coords.size(); }

std::string TVectorEnum::NextObject()
{
    if (!HasNext()) return "";
    char buf[64];
    // 17 significant digits round-trip a double, and # keeps the point and trailing zeros: 1.0
    // becomes "1.0000000000000000".
    std::snprintf(buf, sizeof buf, "%#.17lg", _vec->coords[_index++]);
    return buf;
}

TVectorPtr TVector::Create(std::vector<double> array)
{
    // An empty array yields null, so every factory result must be checked before use.
    if (array.empty()) return nullptr;
    auto v = std::make_shared<TVector>();
    v->coords = std::move(array);
    return v;
}

TVectorPtr TVector::CreateF(const std::vector<float>& array)
{
    return Create(std::vector<double>(array.begin(), array.end()));
}

TVectorPtr TVector::CreateClearOne(int n)
{
    return n > 0 ? Create(std::vector<double>(size_t(n), 0.0)) : nullptr;
}

void TVector::AddExtension(double value, int avPos)
{
    if (avPos == av_AddFirst)
        coords.insert(coords.begin(), value);
    else if (avPos == av_AddLast)
        coords.push_back(value);
    else
        throw std::runtime_error("Invalid avPos value " + std::to_string(avPos) + "!");
}

void TVector::removeExtension(int i)
{
    if (i >= 0 && size_t(i) < coords.size()) coords.erase(coords.begin() + i);
}

void TVector::Clear()
{
    for (double& c : coords) c = 0.0;
}

void TVector::Set(const std::vector<double>& array)
{
    // An empty array is ignored here, whereas SetPosition assigns it and can empty the vector.
    if (!array.empty()) coords = array;
}

std::vector<float> TVector::GetF() const { return std::vector<float>(coords.begin(), coords.end()); }

namespace {
template <typename F> void elementWise(std::vector<double>& a, const std::vector<double>& b, F f)
{
    // Vectors of different sizes leave this vector unchanged and report no error.
    if (a.size() != b.size()) return;
    for (size_t i = 0; i < a.size(); ++i) a[i] = f(a[i], b[i]);
}
} // namespace

void TVector::add(const TVector& v) { elementWise(coords, v.coords, [](double a, double b) { return a + b; }); }
void TVector::sub(const TVector& v) { elementWise(coords, v.coords, [](double a, double b) { return a - b; }); }
void TVector::Multiply(const TVector& v) { elementWise(coords, v.coords, [](double a, double b) { return a * b; }); }
void TVector::Divide(const TVector& v) { elementWise(coords, v.coords, [](double a, double b) { return a / b; }); }
void TVector::MovePosition(const std::vector<double>& array)
{
    elementWise(coords, array, [](double a, double b) { return a + b; });
}
void TVector::Scale(const std::vector<double>& array)
{
    elementWise(coords, array, [](double a, double b) { return a * b; });
}

void TVector::SetOnePosition(int i, double d)
{
    if (i >= 0 && size_t(i) < coords.size()) coords[size_t(i)] = d;
}
void TVector::MoveOnePosition(int i, double d)
{
    if (i >= 0 && size_t(i) < coords.size()) coords[size_t(i)] += d;
}
void TVector::OneScale(int i, double d)
{
    if (i >= 0 && size_t(i) < coords.size()) coords[size_t(i)] *= d;
}

double TVector::GetLength() const
{
    double s = 0;
    for (double c : coords) s += c * c;
    return std::sqrt(s);
}

void TVector::setLength(double length)
{
    double l = GetLength();
    if (l == 0.0) return;
    // The scale factor is length / l: (3, 4) with setLength(10) has l = 5 and becomes (6, 8). A
    // negative length reverses the direction.
    for (double& c : coords) c *= length / l;
}

bool TVector::pairOf(int k, size_t& i, size_t& j) const
{
    if (k < 0 || k >= CountAngles()) return false;
    size_t n = coords.size();
    // k counts down through the pairs in the same order getAngles uses. For n = 3, k 0 is (0,1), k
    // 1 is (0,2) and k 2 is (1,2).
    for (i = 0; i < n; ++i)
        for (j = i + 1; j < n; ++j)
            if (k-- == 0) return true;
    return false;
}

std::vector<double> TVector::getAngles() const
{
    std::vector<double> out;
    for (size_t i = 0; i < coords.size(); ++i)
        for (size_t j = i + 1; j < coords.size(); ++j) out.push_back(_Get2DAngle(coords[i], coords[j]));
    return out;
}

double TVector::getAngle(int k) const
{
    size_t i, j;
    // An index out of range gives angle 0.
    return pairOf(k, i, j) ? _Get2DAngle(coords[i], coords[j]) : 0.0;
}

void TVector::SetAngle(int k, double angle)
{
    size_t i, j;
    if (!pairOf(k, i, j)) return;
    double length = _Get2DLength(coords[i], coords[j]);
    // For example, (3, 4) set to angle 0 keeps length 5 and becomes (5, 0).
    _Get2DPos(angle, length, coords[i], coords[j]);
}

void TVector::SetAngles(const std::vector<double>& angles)
{
    // A wrong count ignores the whole call. The pairs are set in order, and they share
    // coordinates, so a later pair can change an earlier pair's angle: setting (0,2) moves
    // coordinate 0, which changes (0,1).
    if (int(angles.size()) != CountAngles()) return;
    for (size_t k = 0; k < angles.size(); ++k) SetAngle(int(k), angles[k]);
}

void TVector::MoveAngles(const std::vector<double>& deltas)
{
    if (int(deltas.size()) != CountAngles()) return;
    for (size_t k = 0; k < deltas.size(); ++k) MoveAngle(int(k), deltas[k]);
}

int TVector::isEqual(const TVector& v) const
{
    if (&v == this) return 1;
    // Coordinates are compared exactly, and content is not compared.
    return coords == v.coords ? 1 : 0;
}

TVectorPtr TVector::Copy() const
{
    auto v = std::make_shared<TVector>();
    // The copy shares the same content object, because only the shared_ptr is copied.
    v->coords = coords;
    v->content = content;
    return v;
}
