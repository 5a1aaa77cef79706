#pragma once

#include <string>
#include <vector>

#include "reach/ReachLoad.h"
#include "reach/ReachTune.h"

// One load of the study: the grid's best and the tune with the search as given and with the
// refinement.
struct ReachRow {
    ReachLoad load;
    GridBest grid;
    ReachRun given;
    ReachRun refined;
};

// Tunes every load both ways with the target SWR and solves each by brute force; the grid on
// up to jobs threads (the tunes run one after another: the search has one set of globals).
std::vector<ReachRow> RunReachStudy(const std::vector<ReachLoad>& loads, float target, int jobs);

// Shares and readings over a study.
struct ReachFigures {
    int loads = 0;
    int gridTo15 = 0, gridTo20 = 0;
    int givenTo15 = 0, givenTo20 = 0, refinedTo15 = 0, refinedTo20 = 0;
    // Of the loads the grid brings to 1.5 or below, those each tune brought there.
    int givenReach = 0, refinedReach = 0;
    int givenMedian = 0, givenP95 = 0, refinedMedian = 0, refinedP95 = 0;
    int refinedWorse = 0;  // loads the refinement left worse than the search as given
    int notEnded = 0;
};
ReachFigures SumUpReach(const std::vector<ReachRow>& rows);

// The table in Markdown.
std::string ReachTable(const ReachFigures& f);
