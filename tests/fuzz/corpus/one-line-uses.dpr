program Small;
uses Forms, Main in 'Main.pas';
{$R *.RES}
begin
  Application.Run;
end.
