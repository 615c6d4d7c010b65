#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// FIPS 180-4 example messages (NIST CSRC examples) and lengths around the padding edges.
TEST(Sha256, KnownDigests) {
    struct Case {
        std::string message;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
         "rsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 bytes fit one final block; 56 to 63 need an extra padding block; 64 is compressed
        // during update and finished with a block of padding and length only.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256_hex(sha256_digest(c.message)), c.hex) << c.message.size() << " bytes";
        Sha256 state;
        state.update(c.message);
        EXPECT_EQ(sha256_hex(std::move(state).finalize()), c.hex) << c.message.size() << " bytes";
    }
}

// Any split of a message into updates gives the digest of the whole.
TEST(Sha256, SplitsGiveTheSameDigest) {
    std::vector<std::uint8_t> message(200);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const char* expected = "2c7e18c942ef065b526a2d4e5546283749cd3ddfb51d8fc71f42717363685f46";
    ASSERT_EQ(sha256_hex(sha256_digest(message)), expected);

    const std::vector<std::vector<std::size_t>> splits = {
        std::vector<std::size_t>(200, 1),
        {63, 1, 63, 1, 72},
        {64, 64, 72},
        {65, 135},
        {0, 200, 0},
        {1, 62, 2, 127, 8},
    };
    for (const auto& split : splits) {
        Sha256 state;
        std::size_t at = 0;
        for (const std::size_t len : split) {
            state.update(std::span<const std::uint8_t>(message).subspan(at, len));
            at += len;
        }
        ASSERT_EQ(at, message.size());
        EXPECT_EQ(sha256_hex(std::move(state).finalize()), expected) << split.size() << " updates";
    }
}

TEST(Sha256, EmptyUpdatesChangeNothingAndCopiesContinueIndependently) {
    Sha256 state;
    state.update(std::string_view());
    state.update("ab");
    state.update(std::span<const std::uint8_t>());
    Sha256 copy = state;
    EXPECT_EQ(sha256_hex(std::move(copy).finalize()), sha256_hex(sha256_digest("ab")));
    state.update("c");
    EXPECT_EQ(sha256_hex(std::move(state).finalize()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, HexKeepsLeadingZeroOfEveryByte) {
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 8);
    EXPECT_EQ(sha256_hex(digest), "0008101820283038404850586068707880889098a0a8b0b8c0c8d0d8e0e8f0f8");
}

}  // namespace
}  // namespace qm
