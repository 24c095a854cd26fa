// The command lines of the device tools: what one asks for, and the answer when it is no work.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

// What a command line asks for: the tool's work with `options`, its help, or nothing it can do.
template <class Options>
struct CommandLine
{
    enum class Kind
    {
        Run,
        Help,
        Wrong
    };

    static CommandLine Help()
    {
        CommandLine line;
        line.kind = Kind::Help;
        return line;
    }
    static CommandLine Wrong(std::string problem)
    {
        CommandLine line;
        line.kind = Kind::Wrong;
        line.problem = std::move(problem);
        return line;
    }

    Kind kind = Kind::Run;
    std::string problem; // for Wrong: the line before the usage, none when empty
    Options options;     // for Run
};

// "<tool>: <problem>" (none for an empty one) and the usage on standard error; exit code 2.
inline int PrintUsage(const char* tool, const char* usage, const std::string& problem)
{
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
    }
    std::fputs(usage, stderr);
    return 2;
}

// For a command line that asks for no work: the usage on standard output for Help (exit code 0),
// PrintUsage for Wrong.
template <class Options>
int AnswerWithoutWork(const CommandLine<Options>& line, const char* tool, const char* usage)
{
    if (line.kind == CommandLine<Options>::Kind::Help) {
        std::fputs(usage, stdout);
        return 0;
    }
    return PrintUsage(tool, usage, line.problem);
}
