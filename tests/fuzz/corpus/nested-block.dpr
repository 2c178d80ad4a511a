program Sales;

uses
  Forms,
  Main in 'Main.pas' {MainForm};

{$R *.RES}

begin
  Application.Initialize;
  if ParamCount > 0 then
begin
  Application.CreateForm(TMainForm, MainForm);
end;
  Application.Run;
end.
