// Verifies the job list: waiting jobs posted in their order while fewer
// than two are posted, and a job taken off only once.
#include "frame/jobs/tjoblist.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/jobs/cbktask.h"

namespace {

class IdleJob : public CBkTask {
 public:
  IdleJob() : CBkTask(nullptr, Progress(), false, 1) {}
  void step() override {}
};

// The jobs of a case, made and deleted by the test: none is ever run.
std::vector<std::unique_ptr<IdleJob>> jobsPosted(const std::vector<bool>& posted, TJobList& list) {
  std::vector<std::unique_ptr<IdleJob>> jobs;
  for (bool p : posted) {
    jobs.push_back(std::make_unique<IdleJob>());
    if (p) jobs.back()->post();
    list.add(jobs.back().get());
  }
  return jobs;
}

std::vector<bool> postedOf(const std::vector<std::unique_ptr<IdleJob>>& jobs) {
  std::vector<bool> posted;
  for (const auto& job : jobs) posted.push_back((job->flags() & CBkTask::kPosted) != 0);
  return posted;
}

TEST(JobList, PostsWaitingJobsInOrderWhileFewerThanTwoArePosted) {
  struct Case {
    const char* name;
    std::vector<bool> before, after;
  } cases[] = {
      {"none posted", {false, false, false}, {true, true, false}},
      {"one posted", {true, false, false}, {true, true, false}},
      {"two posted", {true, true, false}, {true, true, false}},
      {"the posted one last", {false, false, true}, {true, false, true}},
      {"a single job", {false}, {true}},
  };
  for (const Case& c : cases) {
    TJobList list;
    std::vector<std::unique_ptr<IdleJob>> jobs = jobsPosted(c.before, list);
    list.pump();
    EXPECT_EQ(postedOf(jobs), c.after) << c.name;
  }
}

TEST(JobList, TakesAJobOffOnce) {
  TJobList list;
  std::vector<std::unique_ptr<IdleJob>> jobs = jobsPosted({false, false}, list);
  list.add(nullptr);
  EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(list.remove(jobs[0].get()));
  EXPECT_FALSE(list.remove(jobs[0].get()));
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.jobs().front(), jobs[1].get());
}

}  // namespace
