// GoogleTest's main for tests that run program code: the program writes to
// stdout, which the console captures, so the test printer is given the
// real stdout for each of its messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

class RealStdoutPrinter : public testing::TestEventListener {
 public:
  RealStdoutPrinter(testing::TestEventListener* inner, FILE* real) : inner_(inner), real_(real) {}

  void OnTestProgramStart(const testing::UnitTest& u) override {
    Do([&] { inner_->OnTestProgramStart(u); });
  }
  void OnTestIterationStart(const testing::UnitTest& u, int i) override {
    Do([&] { inner_->OnTestIterationStart(u, i); });
  }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override {
    Do([&] { inner_->OnEnvironmentsSetUpStart(u); });
  }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override {
    Do([&] { inner_->OnEnvironmentsSetUpEnd(u); });
  }
  void OnTestSuiteStart(const testing::TestSuite& s) override {
    Do([&] { inner_->OnTestSuiteStart(s); });
  }
  void OnTestStart(const testing::TestInfo& t) override {
    Do([&] { inner_->OnTestStart(t); });
  }
  void OnTestPartResult(const testing::TestPartResult& r) override {
    Do([&] { inner_->OnTestPartResult(r); });
  }
  void OnTestEnd(const testing::TestInfo& t) override {
    Do([&] { inner_->OnTestEnd(t); });
  }
  void OnTestSuiteEnd(const testing::TestSuite& s) override {
    Do([&] { inner_->OnTestSuiteEnd(s); });
  }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override {
    Do([&] { inner_->OnEnvironmentsTearDownStart(u); });
  }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override {
    Do([&] { inner_->OnEnvironmentsTearDownEnd(u); });
  }
  void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
    Do([&] { inner_->OnTestIterationEnd(u, i); });
  }
  void OnTestProgramEnd(const testing::UnitTest& u) override {
    Do([&] { inner_->OnTestProgramEnd(u); });
  }

 private:
  template <typename F>
  void Do(F f) {
    FILE* saved = stdout;
    stdout = real_;
    f();
    std::fflush(real_);
    stdout = saved;
  }
  std::unique_ptr<testing::TestEventListener> inner_;
  FILE* real_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  auto& listeners = testing::UnitTest::GetInstance()->listeners();
  testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
  if (printer) listeners.Append(new RealStdoutPrinter(printer, stdout));
  return RUN_ALL_TESTS();
}
