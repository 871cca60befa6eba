// n-dimensional vectors of doubles and the plane helpers used for wire and
// diode directions. Angles are in degrees.
#pragma once

#include <memory>
#include <string>
#include <vector>

double _Get2DAngle(double x, double y);   // atan2 in degrees, in [0, 360)
double _Get2DLength(double x, double y);
void _Get2DPos(double angle, double length, double& x, double& y);
int _CountAngles(int dimension);          // n (n - 1) / 2

class TVector;
using TVectorPtr = std::shared_ptr<TVector>;

class TVectorEnum {
public:
    explicit TVectorEnum(TVectorPtr vec) : _vec(std::move(vec)) {}
    bool HasNext() const;
    std::string NextObject();   // the next coordinate as "%#.17lg"

private:
    TVectorPtr _vec;
    size_t _index = 0;
};

class TVector : public std::enable_shared_from_this<TVector> {
public:
    static constexpr int av_AddFirst = 0;
    static constexpr int av_AddLast = 1;

    std::vector<double> coords;
    std::shared_ptr<void> content;

    // Null for an empty array (or n = 0).
    static TVectorPtr Create(std::vector<double> array);
    static TVectorPtr CreateF(const std::vector<float>& array);
    static TVectorPtr CreateClearOne(int n);
    template <typename... D> static TVectorPtr CreateNv(D... d) { return Create({double(d)...}); }

    // avPos other than av_AddFirst/av_AddLast throws std::runtime_error.
    void AddExtension(double value, int avPos);
    void removeExtension(int i);
    void Clear();
    int countExtensions() const { return int(coords.size()); }
    int CountDimensions() const { return int(coords.size()); }
    void Set(const std::vector<double>& array);
    void SetPosition(const std::vector<double>& array) { coords = array; }
    std::vector<double>& Get() { return coords; }
    std::vector<float> GetF() const;
    // Coordinates 0, 1, 2; 0 when the vector is shorter.
    double GetX() const { return coords.size() > 0 ? coords[0] : 0.0; }
    double GetY() const { return coords.size() > 1 ? coords[1] : 0.0; }
    double GetZ() const { return coords.size() > 2 ? coords[2] : 0.0; }

    // Element-wise operations; a length mismatch does nothing.
    void add(const TVector& v);
    void sub(const TVector& v);
    void substract(const TVector& v) { sub(v); }
    void Multiply(const TVector& v);
    void Divide(const TVector& v);
    void MovePosition(const std::vector<double>& array);
    void Scale(const std::vector<double>& array);
    void SetOnePosition(int i, double d);
    void MoveOnePosition(int i, double d);
    void OneScale(int i, double d);

    double GetLength() const;
    // A zero vector has no direction: setLength leaves it unchanged.
    void setLength(double length);
    void ChangeLength(double f) { setLength(GetLength() * f); }
    void multiplyScalar(double f) { ChangeLength(f); }
    void divideScalar(double f) { ChangeLength(1.0 / f); }

    int CountAngles() const { return _CountAngles(CountDimensions()); }
    std::vector<double> getAngles() const;
    double getAngle(int k) const;
    void SetAngle(int k, double angle);
    void MoveAngle(int k, double d) { SetAngle(k, getAngle(k) + d); }
    void SetAngles(const std::vector<double>& angles);
    void MoveAngles(const std::vector<double>& deltas);

    int isEqual(const TVector& v) const;
    TVectorPtr Copy() const;
    void setContent(std::shared_ptr<void> object) { content = std::move(object); }
    std::shared_ptr<void> getContent() const { return content; }
    TVectorEnum ObjectEnumerator() { return TVectorEnum(shared_from_this()); }

private:
    bool pairOf(int k, size_t& i, size_t& j) const;
};
