#include "css/image_set.h"

#include <gtest/gtest.h>

namespace qm::css {
namespace {

TEST(ImageSet, ChoosesTheCandidateClosestToOneX) {
    struct Case {
        const char* text;
        const char* want;  // nullptr: rejected
    } cases[] = {
        {"image-set(url(a.png) 1x, url(b.png) 2x)", "a.png"},
        {"image-set(url(a.png) 2x, url(b.png) 1x)", "b.png"},
        {"image-set(url(a.png) 2x, url(b.png) 3x)", "a.png"},
        // Equal distances: the first stays.
        {"image-set(url(a.png) 0.5x, url(b.png) 1.5x)", "a.png"},
        {"image-set(url(a.png) 192dpi, url(b.png) 96dpi)", "b.png"},
        {"image-set(url(a.png) 2dppx, url(b.png) 1.5dppx)", "b.png"},
        {"image-set(url(a.png) 3x, url(b.png) 37.8dpcm)", "b.png"},
        // The type() hint is passed over; a candidate without resolution counts as 1x.
        {"image-set(url(a.png) type(image/avif) 2x, \"b.png\")", "b.png"},
        // Zero, negative and unreadable resolutions are passed over.
        {"image-set(url(a.png) 0x, url(b.png) 3x)", "a.png"},
        {"image-set(url(a.png) -1x 3x, url(b.png) 1.5x)", "b.png"},
        {"image-set(url(a.png) infx 3x, url(b.png) 2.5x)", "b.png"},
        {"-WEBKIT-IMAGE-SET(url(A.png) 1x)", "A.png"},
        {"  image-set( 'Q.png' 1x )  ", "Q.png"},
        {"image-set(url(\"a b.png\") 1x)", "a b.png"},
        // Parts that are no candidates are skipped.
        {"image-set(linear-gradient(red, blue) 1x, none 1x, url(c.png) 4x)", "c.png"},
        {"image-set(url(a.png) 1x", nullptr},
        {"image-set(linear-gradient(red, blue) 1x)", nullptr},
        {"image-set(\"\" 1x)", nullptr},
        {"image-set(none 1x)", nullptr},
        {"image-set()", nullptr},
        {"image-set(url() 1x)", nullptr},
        {"set(url(a.png) 1x)", nullptr},
        {"url(a.png)", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::optional<CssImage> want;
        if (c.want) want = CssImage{CssImage::Image{SharedString(c.want)}};
        EXPECT_EQ(parse_image_set(c.text), want) << c.text;
    }
}

TEST(ImageSet, GradientDetection) {
    struct Case {
        const char* text;
        bool gradient;
        bool conic;
    } cases[] = {
        {"Repeating-Linear-Gradient(red, blue)", true, false},
        {"radial-gradient(red, blue)", true, false},
        {"url(a.png), x conic-gradient( y", true, true},
        {"REPEATING-CONIC-GRADIENT(red, blue)", true, true},
        {"linear-gradient", false, false},
        {"image-set(url(a.png) 1x)", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_gradient_value(c.text), c.gradient) << c.text;
        EXPECT_EQ(is_conic_gradient_value(c.text), c.conic) << c.text;
    }
}

}  // namespace
}  // namespace qm::css
