program Tool;

uses
  Windows, Forms;

{$R *.RES}

type
  TV = record
    case Integer of
      0: (A: Integer);
  end;

procedure Run;
begin
  try
    case 1 of 1: Writeln('end.'); end;
  finally
    asm nop end;
  end;
end;

(* end.
begin *)
begin
  { begin }
  Run; // end.
end.
begin
end.
