unit FirstUnit;

{ A unit that must initialise before any other, as a memory manager or an
  exception tracer must: it records whether SysUtils, which the wired check
  needs, was initialised ahead of it. SysUtils installs the run-time error
  handler when it initialises. }

interface

implementation

uses
  ProofLog;

initialization
  if not Assigned(ErrorProc) then
    ProofRecord('FirstUnit initialised before SysUtils')
  else
    ProofRecord('FirstUnit initialised after SysUtils');
end.
