// The mailer's group: the mail tables' run and derivation, kept once per volume and mode
// with their failures passed on, the reply pairs byte for byte, and the files of the
// synthetic volumes read back by the store's record.
#include <gtest/gtest.h>

#include <thread>

#include "group_files.h"
#include "manifest_disc.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::Bytes;
using test::Out;

// Restores the default derivation when a test ends.
struct Derivation {
  Derivation() { test::install_mail_derivation(); }
  ~Derivation() {
    seam::install(std::string(sinit::kMailTablesSeam), nullptr);
    seam::install(std::string(sinit::kMailTablesParodySeam), nullptr);
  }
};

TEST(MailGroup, ReplyPairsWriteEachHalfWithItsPresenceByte) {
  const Layout pairs = form::OptHalfPairs{};
  const Value v = Value::list({Value::list({Value::integer(5), Value::integer(-1)}),
                               Value::list({Value::integer(-1), Value::integer(-1)}),
                               Value::list({Value::integer(0), Value::integer(1)})});
  Bytes out;
  ASSERT_TRUE(layout::encode(pairs, v, out));
  EXPECT_EQ(out, Out{}.u32(3).u8(1).u16(5).u8(0).u8(0).u8(0).u8(1).u16(0).u8(1).u16(1).b);
  // The store reads an absent first reply and a present second one from 4 bytes.
  auto loaded = store::decode_group<MailReplies>(Out{}.u8(0).u8(1).u16(7).b, "mail's reply", &MailReplies::read);
  ASSERT_TRUE(loaded) << loaded.error();
  const auto& r = *static_cast<const MailReplies*>(loaded->record);
  EXPECT_FALSE(r.first);
  EXPECT_EQ(r.second, 7);
}

TEST(MailGroup, TheTablesAreRunAndDerivedOncePerVolumeAndMode) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(1));
    // No derivation yet: the default says so, and nothing is kept.
    EXPECT_EQ(sinit::mail_tables(1, false).error(),
              "GLE: __sinit_mailtbl.cpp: the mail tables' derivation is not ported yet");
    EXPECT_EQ(sinit::mail_tables(1, true).error(),
              "GLE: __sinit_mailtblp.cpp: the mail tables' derivation is not ported yet");
    int asked = 0;
    seam::install(std::string(sinit::kMailTablesSeam), [&](std::uint8_t) -> std::expected<seam::Answer, std::string> {
      ++asked;
      return std::unexpected(std::string("GLE: the derivation's own failure"));
    });
    EXPECT_EQ(sinit::mail_tables(1, false).error(), "GLE: the derivation's own failure");
    seam::install(std::string(sinit::kMailTablesSeam), [](std::uint8_t) { return seam::Answer{1, 2, 3}; });
    EXPECT_EQ(sinit::mail_tables(1, false).error(),
              "GLE: __sinit_mailtbl.cpp: the derivation gave 3 words, not an address, a count and two per mail");

    Derivation derivation;
    auto first = sinit::mail_tables(1, false);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ((*first)->replies, test::mail_replies(false));
    EXPECT_EQ((*first)->reply_rows, test::mail_reply_rows(false));
    auto again = sinit::mail_tables(1, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), first->get());
    auto parody = sinit::mail_tables(1, true);
    ASSERT_TRUE(parody) << parody.error();
    EXPECT_EQ((*parody)->replies, test::mail_replies(true));
    EXPECT_EQ(asked, 1);
    // A volume whose initialiser cannot run: the run's message, unchanged.
    EXPECT_EQ(sinit::mail_tables(2, false).error(), sinit::mail_machine(2, false).error());
  }).join();
}

TEST(MailGroup, EachVolumeWritesItsMailsRepliesAndTheirParodyTwins) {
  Derivation derivation;
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        for (std::uint8_t index : {0, 1}) {
          SCOPED_TRACE(int(index));
          const Mail& mail = files.record<Mail>("mail", Volume::from_index(index));
          ASSERT_EQ(mail.mails.size(), test::mail_replies(false).size());
          ASSERT_EQ(mail.replies.size(), mail.mails.size());
          EXPECT_EQ(mail.replies[0].second, 1);
          EXPECT_FALSE(mail.replies[2].first);
          EXPECT_EQ(mail.remails.size(), test::mail_reply_rows(false));
          EXPECT_EQ(mail.mails[0].sentence.size(), 2u);
          EXPECT_EQ(mail.remails[0].lines.size(), 2u);
          EXPECT_EQ(mail.mails_parody.size(), test::mail_replies(true).size());
          EXPECT_EQ(mail.remails_parody.size(), test::mail_reply_rows(true));
          ASSERT_TRUE(mail.mails_parody[0].from);
          EXPECT_TRUE(mail.mails_parody[0].from->starts_with("mails_parody ")) << *mail.mails_parody[0].from;
          EXPECT_TRUE(mail.mails_parody[0].from->ends_with(fmt::format(" v{}", index + 1))) << *mail.mails_parody[0].from;
        }
      },
      {0, 1});
}

}  // namespace
}  // namespace tovel
