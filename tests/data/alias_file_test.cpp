// An alias file: a second declaration of the same disk file, whose access
// object hands new records and validation to the main file's object.
#include "data_fixture.h"
#include "errors/message_numbers.h"

namespace kit::test {
namespace {

class Rules : public FileAccess {
 public:
  Severity CheckFieldRule(int field, bool report) override {
    if (field == kName && Clip(BufferField(kName).Text()).empty()) {
      return report ? ReportError(kMsgMustBeInFile) : SevNotify;
    }
    return SevBenign;
  }
};

class AliasFile : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    mainDecl = ItemDecl();
    aliasDecl = ItemDecl();  // same external name: the same disk file
    Ready(*mainDecl);
    for (int i = 1; i <= 3; ++i) Put(mainDecl->Instance(), {{kId, std::to_string(i)}, {kName, "n"}});
    main = &Make<Rules>(*mainDecl, kIdKey);
    alias = &Make(*aliasDecl);
    alias->ALIASEDFILE = main;
    alias->OpenFile();
  }
  std::unique_ptr<rt::FileDecl> mainDecl, aliasDecl;
  FileAccess *main = nullptr, *alias = nullptr;
};

TEST_F(AliasFile, ANewRecordIsNumberedByTheMainFileAndShownInTheAlias) {
  main->OpenFile();
  main->BufferField(kId).SetText("2");
  ASSERT_EQ(main->GetByKey(kIdKey), SevBenign);
  alias->FILE->Clear();
  alias->BufferField(kName).SetText("via alias");
  ASSERT_EQ(alias->PrepareRecord(true), SevBenign);
  EXPECT_EQ(alias->BufferField(kId).Text(), "4");
  EXPECT_EQ(Clip(alias->BufferField(kName).Text()), "via alias");
  EXPECT_EQ(alias->AUTOINCDONE, 1);
  // The main file's object is as it was: on record 2, its count unchanged.
  EXPECT_EQ(main->BufferField(kId).Text(), "2");
  EXPECT_EQ(main->OpenCount(), 1);
  // The alias stands on the new record.
  alias->BufferField(kName).SetText("renamed");
  ASSERT_EQ(alias->FILE->Put(), 0) << rt::FileErrorTextNow();
  main->BufferField(kId).SetText("4");
  ASSERT_EQ(main->GetByKey(kIdKey), SevBenign);
  EXPECT_EQ(Clip(main->BufferField(kName).Text()), "renamed");
}

TEST_F(AliasFile, ValidationRunsTheMainFilesRulesOnTheAliasRecord) {
  main->OpenFile();
  alias->FILE->Clear();
  alias->BufferField(kId).SetText("9");
  main->BufferField(kName).SetText("main's");
  int failed = 0;
  EXPECT_EQ(alias->CheckRecord(&failed), SevNotify);
  EXPECT_EQ(failed, kName);
  EXPECT_EQ(TakeReported(), Ids{16});
  EXPECT_EQ(alias->TryCheckField(kName), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{16});  // the main's CheckField reports
  EXPECT_EQ(alias->TryAddRecord(), SevNotify);
  EXPECT_EQ(Clip(main->BufferField(kName).Text()), "main's");  // put back after each check
  alias->BufferField(kName).SetText("ok");
  EXPECT_EQ(alias->CheckFields(1, 3, nullptr), SevBenign);
}

}  // namespace
}  // namespace kit::test
