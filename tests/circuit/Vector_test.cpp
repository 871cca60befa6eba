/*
 * Checks the plane angle helpers and TVector: creation from empty and non-empty arrays, resizing
 * through Set and SetPosition, adding and removing extensions, element-wise and single-index
 * operations that ignore a length or index that does not fit, length scaling, the angles of each
 * pair of coordinates, and copying, equality and enumeration as text.
 */
#include "circuit/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

TEST(Vector, PlaneAngleAndLength)
{
    struct Case {
        double x, y, angle;
    } cases[] = {
        {0, -1, 270}, {1, 0, 0},   {-1, 0, 180}, {0, 0, 0},     {0, 1, 90},
        {1, 1, 45},   {-1, -1, 225}, {1, -1, 315}, {-1, -0.0, 180},
        {1, -1e-300, 0}, // a tiny negative angle rounds to 360, which wraps to 0
    };
    for (const Case& c : cases) {
        double a = _Get2DAngle(c.x, c.y);
        EXPECT_NEAR(a, c.angle, 1e-12) << c.x << "," << c.y;
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 360.0);
    }
    EXPECT_DOUBLE_EQ(_Get2DLength(3, -4), 5.0);
    double x, y;
    // _Get2DPos reverses the angle: 90 degrees at length 2 puts the point at (0,2).
    _Get2DPos(90, 2, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
    _Get2DPos(225, std::sqrt(2.0), x, y);
    EXPECT_NEAR(x, -1, 1e-12);
    EXPECT_NEAR(y, -1, 1e-12);
}

TEST(Vector, CreationAndEmptyArrays)
{
    // An empty array or a size of 0 creates nothing, and the result is nullptr.
    EXPECT_EQ(TVector::Create({}), nullptr);
    EXPECT_EQ(TVector::CreateF({}), nullptr);
    EXPECT_EQ(TVector::CreateClearOne(0), nullptr);
    auto z = TVector::CreateClearOne(3);
    EXPECT_EQ(z->coords, (std::vector<double>{0, 0, 0}));
    auto f = TVector::CreateF({1.5f, -2.0f});
    EXPECT_EQ(f->coords, (std::vector<double>{1.5, -2.0}));
    auto v = TVector::CreateNv(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(v->CountDimensions(), 9);
    EXPECT_EQ(v->countExtensions(), 9);

    // An empty Set is ignored, but a non-empty one replaces the coordinates even when the count
    // changes.
    v->Set({});
    EXPECT_EQ(v->CountDimensions(), 9); // unchanged
    v->Set({4, 5});
    EXPECT_EQ(v->Get(), (std::vector<double>{4, 5}));
    v->SetPosition({});
    EXPECT_EQ(v->CountDimensions(), 0); // SetPosition takes it always
}

TEST(Vector, ExtensionsAndTheInvalidPositionError)
{
    auto v = TVector::CreateNv(2.0);
    v->AddExtension(1.0, TVector::av_AddFirst);
    v->AddExtension(3.0, TVector::av_AddLast);
    EXPECT_EQ(v->coords, (std::vector<double>{1, 2, 3}));
    try {
        // Only av_AddFirst and av_AddLast are accepted; any other position throws and leaves the
        // coordinates as they were.
        v->AddExtension(9.0, 2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid avPos value 2!");
    }
    EXPECT_EQ(v->coords.size(), 3u);
    // Indices 3 and -1 are out of range and ignored; index 1 removes the middle value, so {1,2,3}
    // becomes {1,3}.
    v->removeExtension(3);
    v->removeExtension(-1);
    v->removeExtension(1);
    EXPECT_EQ(v->coords, (std::vector<double>{1, 3}));
    // Clear zeroes each coordinate and keeps the count.
    v->Clear();
    EXPECT_EQ(v->coords, (std::vector<double>{0, 0}));
}

TEST(Vector, ElementWiseOperationsNeedTheSameLength)
{
    auto v = TVector::CreateNv(1, 2, 3);
    auto w = TVector::CreateNv(4, 5, 6);
    auto shorter = TVector::CreateNv(1, 1);
    v->add(*w);
    EXPECT_EQ(v->coords, (std::vector<double>{5, 7, 9}));
    v->substract(*w);
    EXPECT_EQ(v->coords, (std::vector<double>{1, 2, 3}));
    v->Multiply(*w);
    EXPECT_EQ(v->coords, (std::vector<double>{4, 10, 18}));
    v->Divide(*w);
    EXPECT_EQ(v->coords, (std::vector<double>{1, 2, 3}));
    v->add(*shorter);
    v->sub(*shorter);
    v->Multiply(*shorter);
    v->Divide(*shorter);
    v->MovePosition({1, 1});
    v->Scale({1, 1, 1, 1});
    EXPECT_EQ(v->coords, (std::vector<double>{1, 2, 3})); // mismatches change nothing
    v->MovePosition({1, 1, 1});
    // After the move, (2,3,4) times (2,0.5,-1) gives (4,1.5,-4).
    v->Scale({2, 0.5, -1});
    EXPECT_EQ(v->coords, (std::vector<double>{4, 1.5, -4}));
    v->SetOnePosition(0, 7);
    v->MoveOnePosition(1, 1);
    v->OneScale(2, 2);
    // Indices 3, -1 and 5 are out of range, so these three calls change nothing.
    v->SetOnePosition(3, 99);
    v->MoveOnePosition(-1, 99);
    v->OneScale(5, 99);
    EXPECT_EQ(v->coords, (std::vector<double>{7, 2.5, -8}));
    EXPECT_EQ(v->GetX(), 7);
    EXPECT_EQ(v->GetY(), 2.5);
    EXPECT_EQ(v->GetZ(), -8);
    EXPECT_EQ(v->GetF(), (std::vector<float>{7, 2.5f, -8}));
}

TEST(Vector, Lengths)
{
    auto v = TVector::CreateNv(3, 4);
    EXPECT_DOUBLE_EQ(v->GetLength(), 5);
    // The direction is kept and the length is set: (3,4) has length 5, so length 10 gives (6,8);
    // ChangeLength multiplies the length by its argument.
    v->setLength(10);
    EXPECT_EQ(v->coords, (std::vector<double>{6, 8}));
    v->ChangeLength(0.5);
    EXPECT_EQ(v->coords, (std::vector<double>{3, 4}));
    v->multiplyScalar(2);
    EXPECT_EQ(v->coords, (std::vector<double>{6, 8}));
    v->divideScalar(2);
    EXPECT_EQ(v->coords, (std::vector<double>{3, 4}));
    auto zero = TVector::CreateClearOne(2);
    zero->setLength(5); // no direction: unchanged, no NaN
    EXPECT_EQ(zero->coords, (std::vector<double>{0, 0}));
}

TEST(Vector, AnglesOfEveryPair)
{
    auto v = TVector::CreateNv(1, 0, -1);
    // There is one angle for each pair of coordinates, n(n-1)/2: 3 for three coordinates, 6 for
    // four and 0 for one.
    EXPECT_EQ(v->CountAngles(), 3);
    EXPECT_EQ(_CountAngles(4), 6);
    EXPECT_EQ(_CountAngles(1), 0);
    // Pairs in order (0,1), (0,2), (1,2).
    std::vector<double> angles = v->getAngles();
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[0], 0, 1e-12);
    EXPECT_NEAR(angles[1], 315, 1e-12);
    EXPECT_NEAR(angles[2], 270, 1e-12);
    EXPECT_NEAR(v->getAngle(2), 270, 1e-12);
    // An index past the last pair gives 0.
    EXPECT_EQ(v->getAngle(3), 0);

    auto p = TVector::CreateNv(2, 0);
    // The pair is turned to the new angle and keeps its length, 2, so (2,0) becomes (0,2);
    // MoveAngle then adds 90 degrees, giving 180, or (-2,0).
    p->SetAngle(0, 90);
    EXPECT_NEAR(p->coords[0], 0, 1e-12);
    EXPECT_NEAR(p->coords[1], 2, 1e-12);
    p->MoveAngle(0, 90);
    EXPECT_NEAR(p->coords[0], -2, 1e-12);
    EXPECT_NEAR(p->coords[1], 0, 1e-12);
    p->SetAngle(1, 0); // no such pair
    p->SetAngle(-1, 0);
    EXPECT_NEAR(p->coords[0], -2, 1e-12);

    auto q = TVector::CreateNv(1, 0, 0);
    q->SetAngles({90, 0});  // wrong count: nothing
    EXPECT_EQ(q->coords, (std::vector<double>{1, 0, 0}));
    // Pair (0,2) is (0,0) once the first angle is set, so setting it to 0 changes nothing; pair
    // (1,2), (1,0), is already at 0.
    q->SetAngles({90, 0, 0}); // (0,1) -> 90, then (0,2) and (1,2) from the new values
    EXPECT_NEAR(q->coords[0], 0, 1e-12);
    EXPECT_NEAR(q->coords[1], 1, 1e-12);
    EXPECT_NEAR(q->coords[2], 0, 1e-12);
    // Turning pair (1,2) by 90 degrees takes (1,0) to (0,1).
    q->MoveAngles({0, 0, 90});
    EXPECT_NEAR(q->coords[1], 0, 1e-12);
    EXPECT_NEAR(q->coords[2], 1, 1e-12);
}

TEST(Vector, EqualityCopyContentAndEnumeration)
{
    auto v = TVector::CreateNv(0.1, 2);
    auto tag = std::make_shared<int>(7);
    v->setContent(tag);
    auto c = v->Copy();
    EXPECT_NE(c, v);
    EXPECT_EQ(v->isEqual(*c), 1);
    EXPECT_EQ(v->isEqual(*v), 1);
    // The copy holds the same content pointer as the original, while its coordinates are separate.
    EXPECT_EQ(c->getContent(), tag);
    c->coords[1] = 3;
    EXPECT_EQ(v->isEqual(*c), 0);
    EXPECT_EQ(v->coords[1], 2); // a real copy
    // Vectors of different lengths are never equal.
    EXPECT_EQ(v->isEqual(*TVector::CreateNv(0.1)), 0);

    TVectorEnum e = v->ObjectEnumerator();
    std::vector<std::string> texts;
    while (e.HasNext()) texts.push_back(e.NextObject());
    // Each coordinate is written with 17 significant digits, and NextObject gives an empty string
    // once the coordinates run out.
    EXPECT_EQ(texts, (std::vector<std::string>{"0.10000000000000001", "2.0000000000000000"}));
    EXPECT_EQ(e.NextObject(), "");
}

} // namespace
