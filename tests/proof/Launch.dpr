program Launch;

{ Starts a program with exactly the command line PELIMAR_PROOF_COMMAND_LINE
  holds (Wine quotes the arguments of a program started from Linux in its own
  way), in the current folder Launch was started in, and waits for it. Ends
  with exit code 1 when the program cannot be started. }

uses
  Windows;

var
  CommandLine: array[0..4095] of Char;
  StartupInfo: TStartupInfo;
  ProcessInfo: TProcessInformation;
  Size: DWORD;
begin
  Size := GetEnvironmentVariableA('PELIMAR_PROOF_COMMAND_LINE', CommandLine, SizeOf(CommandLine));
  if (Size = 0) or (Size >= SizeOf(CommandLine)) then
    Halt(1);
  FillChar(StartupInfo, SizeOf(StartupInfo), 0);
  StartupInfo.cb := SizeOf(StartupInfo);
  if not CreateProcess(nil, CommandLine, nil, nil, False, 0, nil, nil, StartupInfo, ProcessInfo) then
    Halt(1);
  WaitForSingleObject(ProcessInfo.hProcess, INFINITE);
end.
