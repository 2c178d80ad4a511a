program Notes;

uses
  Forms,
  Main in 'Main.pas' {MainForm}; {*} keep this

{$R *.RES}
{*} a line a developer wrote

begin
  {*} indented
  Application.Run;
end.
